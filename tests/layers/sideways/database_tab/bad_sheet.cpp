// The DATABASE tab calling into the MODEL tab: the layer check must refuse it.
#include "model_tab/model_app.h"
