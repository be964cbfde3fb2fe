#pragma once

// The chart library's header uses Qt's lower-case keywords, which this project switches off;
// they are lent to it for the length of the include only.
#ifndef signals
#define signals Q_SIGNALS
#define ZAL_LENT_SIGNALS
#endif
#ifndef slots
#define slots Q_SLOTS
#define ZAL_LENT_SLOTS
#endif
#ifndef emit
#define emit Q_EMIT
#define ZAL_LENT_EMIT
#endif
#ifndef foreach
#define foreach Q_FOREACH
#define ZAL_LENT_FOREACH
#endif
#include <qcustomplot.h>
#ifdef ZAL_LENT_SIGNALS
#undef signals
#undef ZAL_LENT_SIGNALS
#endif
#ifdef ZAL_LENT_SLOTS
#undef slots
#undef ZAL_LENT_SLOTS
#endif
#ifdef ZAL_LENT_EMIT
#undef emit
#undef ZAL_LENT_EMIT
#endif
#ifdef ZAL_LENT_FOREACH
#undef foreach
#undef ZAL_LENT_FOREACH
#endif
