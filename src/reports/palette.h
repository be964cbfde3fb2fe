#pragma once

// The program's colours, each named once for what it shows, as "#RRGGBB" (the form style
// sheets and QColor take). Plain C++, so the report logic and the MODEL tab's figures name the
// same colours as the windows; widgets/theme.h makes QColors and style sheets of them. A window
// writes no colour of its own: it names one of these. The report PDFs' print greys (table
// headers, rules) stay beside their layouts in report_pdf/; a colour a PDF shares with a
// window comes from here.

namespace zal::palette {

// --- Surfaces and faces ---
// Panels, cards, fields and the text on coloured buttons.
inline constexpr char PANEL_WHITE[] = "#FFFFFF";
// The MODEL tab's fields and figure strip.
inline constexpr char FIELD_WHITE[] = "#F9FAFB";
// The start page's announcement card.
inline constexpr char ANNOUNCE_WHITE[] = "#F8FBFF";
// The start page's cards.
inline constexpr char START_CARD[] = "#F7F9FC";
// The workbook's tab pane.
inline constexpr char TAB_PANE[] = "#F7F7F7";
// Every other row of a list.
inline constexpr char ALTERNATE_ROW[] = "#F5F7FA";
// The Capacity Analysis notes.
inline constexpr char NOTE_FACE[] = "#F4F7FB";
// The start page behind its body.
inline constexpr char START_APP_BG[] = "#F4F6F9";
// The find bar, the unsaved question and the Playbook window.
inline constexpr char PANEL_GREY[] = "#F3F5F9";
// Hovered icon buttons and list items; the MODEL tab's tool frame.
inline constexpr char SOFT_HOVER[] = "#F3F4F6";
// A selected change row.
inline constexpr char ROW_SELECTED[] = "#EEF6FF";
// A hovered start page card.
inline constexpr char CARD_HOVER_BLUE[] = "#EEF5FF";
// The start page's bullet badges.
inline constexpr char BULLET_BADGE[] = "#EAF2FF";
// The face of windows and dialogs.
inline constexpr char WINDOW_GREY[] = "#EBEBEB";
// The start page's video area.
inline constexpr char VIDEO_FACE[] = "#E9EDF5";
// Neutral buttons, header strips and panel borders.
inline constexpr char NEUTRAL_FACE[] = "#E5E7EB";
// The start page's neutral buttons.
inline constexpr char START_NEUTRAL[] = "#E4EAF2";
// A hovered neutral start page button.
inline constexpr char START_NEUTRAL_HOVER[] = "#D8E0EC";
// The Playbook's row borders.
inline constexpr char ROW_BORDER[] = "#E2E8F0";
// The Playbook's separators.
inline constexpr char ROW_SEPARATOR[] = "#D9E0EA";
// A change row being dragged.
inline constexpr char DRAG_FACE[] = "#D7E8FF";
// The workbook's tab bar.
inline constexpr char TAB_BAR_GREY[] = "#D7D7D7";
// The border of framed panels.
inline constexpr char FRAME_BORDER[] = "#D5DBE5";
// Hovered neutral buttons and field borders.
inline constexpr char NEUTRAL_HOVER[] = "#D1D5DB";
// The start page's borders.
inline constexpr char START_BORDER[] = "#DCE3EE";
// The tooltips' border.
inline constexpr char TIP_BORDER[] = "#CBD5E1";
// The Capacity Analysis notes' border.
inline constexpr char NOTE_BORDER[] = "#C9D4E3";
// A hovered DATABASE tab pill.
inline constexpr char DB_PILL_HOVER[] = "#C2C2C2";
// An unselected workbook tab.
inline constexpr char TAB_GREY[] = "#BDBDBD";
// The change list's separators.
inline constexpr char LIST_SEPARATOR[] = "#B9C0CC";
// A hovered unselected workbook tab.
inline constexpr char TAB_HOVER_GREY[] = "#AFAFAF";
// Disabled text; the find bar's close button border.
inline constexpr char DISABLED_GREY[] = "#9CA3AF";
// The figure cards' titles.
inline constexpr char KPI_TITLE_GREY[] = "#8C8C8C";
// Placeholder text.
inline constexpr char PLACEHOLDER_GREY[] = "#8A94A6";
// A figure that did not move.
inline constexpr char TREND_NEUTRAL[] = "#7f8c8d";

// --- Text ---
// The tabs' text.
inline constexpr char INK[] = "#111111";
// The dialogs' and report windows' text.
inline constexpr char DARK_INK[] = "#111827";
// The start page's text.
inline constexpr char START_INK[] = "#0B1220";
// The tooltips' text.
inline constexpr char TIP_INK[] = "#1E293B";
// The message of a dialog.
inline constexpr char MESSAGE_INK[] = "#374151";
// Secondary text; an unchanged figure.
inline constexpr char MUTED_INK[] = "#4B5563";
// The Capacity Analysis captions and notes.
inline constexpr char NOTE_INK[] = "#4A5A70";
// The Playbook's description.
inline constexpr char DESCRIPTION_INK[] = "#516079";
// The start page's secondary text.
inline constexpr char START_MUTED[] = "#617084";
// The start page sidebar's text.
inline constexpr char SIDEBAR_TEXT[] = "#E6EAF0";

// --- Accents ---
// The program's accent: selection, focus ring.
inline constexpr char ACCENT_BLUE[] = "#1F6AA5";
// A hovered accent button.
inline constexpr char ACCENT_BLUE_HOVER[] = "#185A8D";
// The MODEL tab's pills, the selected tab, the start page's accent.
inline constexpr char MODEL_BLUE[] = "#1E73C9";
// A hovered MODEL tab pill or selected tab.
inline constexpr char MODEL_BLUE_HOVER[] = "#1A66B5";
// The dialogs' primary button; the info glyph.
inline constexpr char PRIMARY_BLUE[] = "#2563EB";
// A hovered primary button.
inline constexpr char PRIMARY_BLUE_HOVER[] = "#1D4ED8";
// The drag marker; a found cell.
inline constexpr char DRAG_BLUE[] = "#3B82F6";
// The splash screen's progress.
inline constexpr char SPLASH_BAR_FG[] = "#3D79FF";
// The start page sidebar's hover and indicator.
inline constexpr char SIDEBAR_CYAN[] = "#2FA4C7";

// --- Signals ---
// A figure that improved.
inline constexpr char BETTER_GREEN[] = "#15803D";
// A figure that got worse; an error line; an overloaded operator.
inline constexpr char WORSE_RED[] = "#B91C1C";
// A Capacity Analysis note about a problem.
inline constexpr char PROBLEM_RED[] = "#B00020";
// The error glyph.
inline constexpr char ERROR_RED[] = "#DC2626";
// The warning glyph.
inline constexpr char WARNING_AMBER[] = "#D97706";
// The note on operations stored out of Num order.
inline constexpr char ORDER_NOTE_BROWN[] = "#92400E";
// The start page's video mark.
inline constexpr char VIDEO_MARK_RED[] = "#D95C5C";
// The start page's video badge.
inline constexpr char VIDEO_BADGE[] = "#FDECEC";

// --- The chart's series and the figures' trends ---
// Written in small letters, as the MODEL tab hands them on by name.
// Available capacity in the chart; a rising figure.
inline constexpr char GAIN_GREEN[] = "#2ecc71";
// Scrap in the chart; a falling figure.
inline constexpr char LOSS_RED[] = "#e74c3c";
// Rework in the chart.
inline constexpr char REWORK_BLUE[] = "#3498db";
// Throughput in the chart.
inline constexpr char THROUGHPUT_LILAC[] = "#d7b5ff";
// Inefficiency in the chart.
inline constexpr char INEFFICIENCY_YELLOW[] = "#fff2a8";
// Setups in the chart.
inline constexpr char SETUP_ORANGE[] = "#f39c12";

// --- Compare Models' chart, in the window and its PDF ---
// A model's bar.
inline constexpr char COMPARE_BAR[] = "#4A7FC1";
// The base model's bar.
inline constexpr char COMPARE_BASE_BAR[] = "#1F3A5F";
// The demand line.
inline constexpr char DEMAND_ORANGE[] = "#E08A00";

// --- Line Dynamics' states, in the window's chart and its PDF ---
// Working (processing, rework included).
inline constexpr char STATE_WORKING[] = "#3C9A5F";
// Blocked by a full buffer after.
inline constexpr char STATE_BLOCKED[] = "#E8A317";
// Starved by an empty buffer before.
inline constexpr char STATE_STARVED[] = "#5B8FD6";
// Down for repair.
inline constexpr char STATE_DOWN[] = "#C83B3B";
// A value the line-wide parameter gives (the parameters table).
inline constexpr char INHERITED_INK[] = "#6B7280";
// A parameter cell that cannot be read.
inline constexpr char PROBLEM_FACE[] = "#FDE2E2";

// --- The start page's sidebar and the splash screen ---
// The start page sidebar.
inline constexpr char SIDEBAR_BG[] = "#2F343A";
// The start page sidebar's border.
inline constexpr char SIDEBAR_BORDER[] = "#262B30";
// The active sidebar entry.
inline constexpr char SIDEBAR_ACTIVE[] = "#3A3F45";
// The active sidebar entry's line.
inline constexpr char SIDEBAR_ACTIVE_LINE[] = "#4A5158";
// The splash screen.
inline constexpr char SPLASH_BG[] = "#070A12";
// The splash screen's card.
inline constexpr char SPLASH_CARD[] = "#0E1833";
// The splash screen's inner card.
inline constexpr char SPLASH_CARD_2[] = "#0A1230";
// The splash screen's text.
inline constexpr char SPLASH_TEXT[] = "#EAF0FF";
// The splash screen's secondary text.
inline constexpr char SPLASH_MUTED[] = "#A9B6D1";
// The splash screen's progress track.
inline constexpr char SPLASH_BAR_BG[] = "#0A1A3A";

} // namespace zal::palette
