#pragma once

// A widget that reaches up into the shell through angle brackets: the layer check must refuse it.
#include <app/workbook_window.h>
