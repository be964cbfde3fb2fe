#pragma once
#include "widgets/theme.h"

#include <QColor>
#include <QDialog>
#include <QString>

#include <optional>

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QWidget;

namespace zal {

class PillButton;

// Glyph and colour of a message dialog's kind; any kind but "error" and "warning" is info.
struct DialogKindStyle {
    QString glyph;
    QColor color;
};
DialogKindStyle dialog_kind_style(const QString& kind);

inline constexpr int MESSAGE_DIALOG_W = 520;
inline constexpr int MESSAGE_DIALOG_H = 220;
inline constexpr int YES_NO_DIALOG_W = 560;
inline constexpr int YES_NO_DIALOG_H = 235;
inline constexpr int MODEL_NAME_DIALOG_W = 520;
inline constexpr int MODEL_NAME_DIALOG_H = 260;

// The MODEL tab's notice: a glyph, the title, the message and "OK". OK, Return and Escape
// close it.
class MessageDialog : public QDialog {
    Q_OBJECT

public:
    MessageDialog(QWidget* parent, const QString& title, const QString& message,
                  const QString& kind = QStringLiteral("info"));

    QLabel* glyph_label() const { return glyph_; }
    QLabel* message_label() const { return message_; }
    PillButton* ok_button() const { return ok_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* glyph_ = nullptr;
    QLabel* message_ = nullptr;
    PillButton* ok_ = nullptr;
};

// The MODEL tab's yes/no question. Yes answers true; No, Escape and closing the window answer
// false; Return presses the button that has the focus, which is Yes at first.
class YesNoDialog : public QDialog {
    Q_OBJECT

public:
    YesNoDialog(QWidget* parent, const QString& title, const QString& message);

    bool answer() const { return answer_; }
    PillButton* yes_button() const { return yes_; }
    PillButton* no_button() const { return no_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool answer_ = false;
    PillButton* yes_ = nullptr;
    PillButton* no_ = nullptr;
};

// The two tabs ask for a name with one prompt in two looks: the MODEL tab's (Save Model As)
// and the DATABASE tab's (Copy Model, Rename Model: radius 14, point sizes, 108 px buttons).
enum class NamePromptLook { model_tab, database_tab };

inline constexpr int TEXT_PROMPT_W = 520;
inline constexpr int TEXT_PROMPT_H = 260;

// The name prompt: the title, the prompt, one text field and "Save" / "Cancel". Save and
// Return give the text exactly as typed; Cancel, Escape and closing the window give nullopt.
// In the MODEL tab's look Return presses Cancel when Cancel has the focus; in the DATABASE
// tab's it always saves.
class ModelNameDialog : public QDialog {
    Q_OBJECT

public:
    ModelNameDialog(QWidget* parent, const QString& title, const QString& prompt,
                    const QString& initial_value = {},
                    NamePromptLook look = NamePromptLook::model_tab);

    const std::optional<QString>& answer() const { return answer_; }
    QLineEdit* field() const { return field_; }
    PillButton* save_button() const { return save_; }
    PillButton* cancel_button() const { return cancel_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void save();

    NamePromptLook look_;
    std::optional<QString> answer_;
    QLineEdit* field_ = nullptr;
    PillButton* save_ = nullptr;
    PillButton* cancel_ = nullptr;
};

// Return or the keypad's Enter.
bool is_return_key(const QKeyEvent* e);

// The white panel with a grey border and rounded corners (`radius`) that a dialog draws its
// content on, 12 px inside the dialog's grey face. Labels on it are transparent and, given
// `label_color`, take that colour.
QFrame* dialog_panel(QDialog& dialog, int radius, const char* label_color = nullptr);

// A button of the program's dialogs: rounded, flat colours, `width` wide.
PillButton* dialog_button(QWidget* parent, const QString& text, const char* face, const char* hover,
                          const char* text_color, int width, int height = 34, int radius = 8);

// Bold or plain text of `px` pixels in the dialogs' font.
QFont dialog_font(int px, bool bold = false);

} // namespace zal
