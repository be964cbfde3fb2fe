#pragma once

// A widget that reaches up into the shell: the layer check must refuse it.
#include "app/workbook_window.h"
