/*
 * Gives one colour two names, the duplicate the colour check must report.
 */
#pragma once

namespace zal::palette {

inline constexpr char DARK_INK[] = "#111827";
inline constexpr char TEXT_COLOR[] = "#111827";

} // namespace zal::palette
