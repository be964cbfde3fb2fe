// A widget that climbs out of its folder with "..": the layer check must refuse it.
#include "widgets/../app/workbook_window.h"
