/*
 * Runs the start window: a sidebar that switches between three views, the recent files list, and
 * the commands that create or open workbooks. The constructor loads pictures, builds the frame and
 * the Start view, and launches the splash window, whose closing action calls after_splash to show
 * the page. Views are built when first shown and kept in views_, with active_menu_ naming the
 * current one. recent_files_ mirrors the file at recents_path_, and _build_recent_items turns it
 * into rows. Commands go to the manager, and the page hides itself when the manager reports
 * success.
 */
#include "start/start_page.h"
#include "widgets/ui_scale.h"

#include "start/start_widgets.h"
#include "start/url_opener.h"
#include "widgets/app_icon.h"
#include "widgets/app_paths.h"
#include "widgets/dialog_service.h"
#include "widgets/pill_button.h"
#include "widgets/theme.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace zal {

using namespace start_ui;

namespace {

// Holds the override shared by set_splash_minimum_ms and the StartPage constructor. Empty means
// that SPLASH_MIN_DISPLAY_MS applies. Being a static inside the function, it is created at the
// first call, whatever the order in which other globals are set up.
std::optional<int>& splash_minimum_override() {
    static std::optional<int> ms;
    return ms;
}

// The rule has no selector, so it suits plain labels without child widgets. The transparent
// background lets the card or page behind the text show through.
QString colour_rule(const char* color) {
    return QStringLiteral("color: %1; background: transparent;").arg(QLatin1StringView(color));
}

QLabel* text_label(QWidget* parent, const QString& text, const QFont& font, const char* color) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setStyleSheet(colour_rule(color));
    return l;
}

// `wrap` is the widest line in unscaled units; ui_px turns it into pixels here, so callers must
// not scale it themselves.
QLabel* wrapped_label(QWidget* parent, const QString& text, const QFont& font, const char* color,
                      int wrap) {
    QLabel* l = text_label(parent, text, font, color);
    l->setWordWrap(true);
    l->setMaximumWidth(ui_px(wrap));
    return l;
}

PillStyle button_style(const char* fill, const char* hover, const char* text, int radius) {
    PillStyle s;
    s.fill = hex(fill);
    s.hover = hex(hover);
    s.text = hex(text);
    s.corner_radius = radius;
    s.font = point_font(12, true, CLASSIC_FACE);
    return s;
}

// Takes w and h unscaled. The fixed size keeps layouts from stretching the button, and the strong
// focus policy lets it be reached with Tab as well as by a click.
PillButton* fixed_button(QWidget* parent, const QString& text, const PillStyle& style, int w,
                         int h) {
    auto* b = new PillButton(text, style, QSize(w, h), parent);
    b->setFixedSize(ui_px(w), ui_px(h));
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

// The document glyph of a recent row. Drawn by hand where no installed font has the character,
// so the row never shows an empty box.
class DocumentGlyph : public QWidget {
public:
    explicit DocumentGlyph(QWidget* parent) : QWidget(parent) {
        setFont(point_font(18, false, CLASSIC_FACE));
        setFixedSize(ui_px(34), ui_px(40));
        // Tested after setFont(), so the answer is about the font that paintEvent draws with. The
        // code point lies above U+FFFF and does not fit in one QChar, hence the UCS-4 call.
        has_glyph_ = QFontMetrics(font()).inFontUcs4(0x1F4C4);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = hex(ACCENT);
        if (has_glyph_) {
            p.setPen(accent);
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("\U0001F4C4"));
            return;
        }
        // The outline runs from 8,6 to 20,6, slants down to 26,12 where the corner is folded, then
        // goes to 26,30 and 8,30 and back. The two lines after it draw the fold itself.
        const QRectF page(8, 6, 18, 24);
        const qreal fold = 6;
        QPainterPath outline;
        outline.moveTo(page.topLeft());
        outline.lineTo(page.right() - fold, page.top());
        outline.lineTo(page.right(), page.top() + fold);
        outline.lineTo(page.bottomRight());
        outline.lineTo(page.bottomLeft());
        outline.closeSubpath();
        p.setPen(QPen(accent, 1.6));
        p.setBrush(hex(CARD_2));
        p.drawPath(outline);
        p.drawLine(QPointF(page.right() - fold, page.top()),
                   QPointF(page.right() - fold, page.top() + fold));
        p.drawLine(QPointF(page.right() - fold, page.top() + fold),
                   QPointF(page.right(), page.top() + fold));
        for (int i = 0; i < 3; ++i) {
            // Three text lines at y = 17, 21.5 and 26, each running from x = 12 to x = 22, which
            // keeps them below the fold that ends at y = 12.
            const qreal y = page.top() + 11 + i * 4.5;
            p.drawLine(QPointF(page.left() + 4, y), QPointF(page.right() - 4, y));
        }
    }

private:
    bool has_glyph_ = false;
};

// A round badge holding a small picture or a glyph.
QLabel* badge(QWidget* parent, int size, const char* fill, const QPixmap& picture,
              const QString& glyph, const char* glyph_color, const QFont& glyph_font) {
    auto* b = new QLabel(parent);
    b->setObjectName(QStringLiteral("badge"));
    b->setFixedSize(ui_px(size), ui_px(size));
    b->setAlignment(Qt::AlignCenter);
    QString css = QStringLiteral("#badge { background: %1; border-radius: %2px; }")
                      .arg(QLatin1StringView(fill))
                      .arg(size / 2);
    // The glyph, its colour and its font matter only when the picture is null. The tutorials list
    // passes an empty pixmap on purpose to get the glyph, while the features list falls back to it
    // when its bullet picture is missing.
    if (!picture.isNull()) {
        b->setPixmap(picture);
    } else {
        b->setText(glyph);
        b->setFont(glyph_font);
        css += QStringLiteral(" #badge { color: %1; }").arg(QLatin1StringView(glyph_color));
    }
    b->setStyleSheet(ui_css(css));
    return b;
}

} // namespace

// Has an effect on pages constructed afterwards, because the constructor reads the value once. An
// empty value brings back the default.
void set_splash_minimum_ms(std::optional<int> ms) {
    splash_minimum_override() = ms;
}

// A stored setting wins when it yields a valid http, https or file address. Anything else, such as
// a blank setting or an ftp address, falls through to the page in the program's resource folder.
// Whether a local file exists is not checked here; open_tutorials does that before opening it.
QUrl tutorials_url() {
    const QString stored = QSettings().value(QLatin1StringView(TUTORIALS_URL_KEY)).toString();
    if (!stored.trimmed().isEmpty()) {
        // Only pages: an address that would have the desktop run something is not taken.
        QUrl url = QUrl::fromUserInput(stored.trimmed(), QDir::currentPath());
        const QString scheme = url.scheme().toLower();
        if (url.isValid() &&
            (scheme == QLatin1StringView("https") || scheme == QLatin1StringView("http") ||
             scheme == QLatin1StringView("file"))) {
            return url;
        }
    }
    return QUrl::fromLocalFile(
        QDir(resource_dir()).filePath(QStringLiteral("tutorials/index.html")));
}

// The order matters. The pictures must be in images_ before build() and the first view read them,
// recents_path_ must be set before the Start view loads its list, and build() must have made
// content_layout_ before _show_view adds a page to it. The splash window comes last because it
// shows itself at once and its callbacks use this page.
StartPage::StartPage(StartPageHost& manager, DialogService& dialogs)
    : QWidget(nullptr), manager_(manager), dialogs_(dialogs) {
    setObjectName(QStringLiteral("StartPage"));
    setWindowTitle(QStringLiteral("Zalvenn"));
    setAccessibleName(QStringLiteral("Zalvenn start page"));
    setFixedSize(ui_px(START_W), ui_px(START_H));
    setAutoFillBackground(true);
    // With autoFillBackground on, Qt fills the widget with the palette's Window role, so that role
    // carries the page colour.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, hex(APP_BG));
    setPalette(pal);
    apply_app_icon(this);
    center_on_screen();

    opener_ = new UrlOpener(this);
    recents_path_ = get_recents_path();
    recent_files_ = load_recent_files(recents_path_);
    load_images();
    build();
    _show_view(QLatin1StringView(VIEW_START));
    // The page stays hidden while the splash window is up; after_splash shows it.
    hide();

    const int min_ms = splash_minimum_override().value_or(SPLASH_MIN_DISPLAY_MS);
    // The splash window is a child of the page, so it cannot outlive the `this` captured by its
    // tasks and its closing action. Those run later from the event loop, when this constructor has
    // returned.
    splash_ = new SplashScreen(
        this, min_ms, [this] { after_splash(); }, _build_splash_preload_tasks());
}

// Takes w and h unscaled and applies ui_px itself. The result fits inside that box with its
// proportions kept. A missing or unreadable file gives a null pixmap, and the places that use the
// pictures then show text or a glyph instead.
QPixmap StartPage::load_image(const QString& name, int w, int h) {
    const QString file = find_asset(name);
    const QImage img = file.isEmpty() ? QImage() : QImage(file);
    if (img.isNull()) {
        return {};
    }
    return QPixmap::fromImage(
        img.scaled(ui_px(w), ui_px(h), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Fills images_ under the plain file names. A picture that could not be loaded is stored as a null
// pixmap, which a lookup returns just as it would for an unknown name, so users of the map need
// one isNull() test for both cases.
void StartPage::load_images() {
    struct Wanted {
        const char* name;
        int w;
        int h;
    };
    static constexpr Wanted WANTED[] = {
        {"Logo Splash Screen.png", 170, 48},
        {"Sidebar_start.png", 72, 72},
        {"Sidebar_features.png", 72, 72},
        {"Sidebar_exit.png", 72, 72},
        {"New Icon.png", 58, 58},
        {"Open Icon.png", 58, 58},
        {"Logo Sin Texto Color.png", 11, 11},
        {"tutorial card.png", 420, 192},
    };
    for (const Wanted& w : WANTED) {
        const QString name = QLatin1StringView(w.name);
        images_.insert(name, load_image(name, w.w, w.h));
    }
}

// The splash window runs these in the order listed and shows each label while its action works. An
// exception thrown by an action is swallowed there, so a failing step does not stop the next one.
std::vector<SplashTask> StartPage::_build_splash_preload_tasks() {
    return {
        {QStringLiteral("Loading branding"),
         [this] {
             _preload_brand_assets();
         }},
        {QStringLiteral("Loading recent files"),
         [this] {
             _preload_recent_files();
         }},
    };
}

void StartPage::_preload_brand_assets() {
    const QString splash_logo = QStringLiteral("Logo Splash Screen.png");
    const QString mark = QStringLiteral("Logo Sin Texto Color.png");
    const QString tutorial = QStringLiteral("tutorial card.png");
    // The size in the key keeps these larger copies apart from the plain names. Without it the 520
    // x 150 logo would replace the 170 x 48 one that the sidebar looks up.
    images_.insert(splash_logo + QStringLiteral("@520x150"), load_image(splash_logo, 520, 150));
    images_.insert(mark + QStringLiteral("@66x66"), load_image(mark, 66, 66));
    // Tried a second time only if the load in the constructor gave nothing, since decoding and
    // scaling it again would bring no change.
    if (images_.value(tutorial).isNull()) {
        images_.insert(tutorial, load_image(tutorial, 420, 192));
    }
}

// Refreshes the list in memory and leaves the rows alone; those are remade by _build_recent_items.
void StartPage::_preload_recent_files() {
    try {
        recent_files_ = load_recent_files(recents_path_);
    } catch (const std::exception&) {
        // The list read before stays.
    }
}

// Creates the frame that the views live in: a sidebar of fixed width and, with the stretch, a
// content area taking the rest. content_ and content_layout_ are set here and used by make_page,
// so this must run before the first _show_view.
void StartPage::build() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(build_sidebar());

    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("content_area"));
    auto* area_layout = new QVBoxLayout(area);
    area_layout->setContentsMargins(0, 0, 0, 0);
    content_ = new Surface(area, hex(BODY_BG), QColor(Qt::transparent), 0);
    content_->setObjectName(QStringLiteral("content"));
    area_layout->addWidget(content_);
    content_layout_ = new QVBoxLayout(content_);
    content_layout_->setContentsMargins(ui_px(36), ui_px(28), ui_px(36), ui_px(28));
    content_layout_->setSpacing(0);
    row->addWidget(area, 1);
}

QWidget* StartPage::build_sidebar() {
    auto* sidebar = new QFrame(this);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(ui_px(260));
    sidebar->setStyleSheet(
        ui_css(QStringLiteral("#sidebar { background: %1; border: 1px solid %2; }")
                   .arg(QLatin1StringView(SIDEBAR_BG), QLatin1StringView(SIDEBAR_BORDER))));
    auto* col = new QVBoxLayout(sidebar);
    col->setContentsMargins(ui_px(1), ui_px(18), ui_px(1), ui_px(18));
    col->setSpacing(0);

    // Either branch leaves a label in `logo`, and the shared settings below apply to both the
    // picture and the text that stands in for it.
    QLabel* logo = nullptr;
    const QPixmap logo_image = images_.value(QStringLiteral("Logo Splash Screen.png"));
    if (!logo_image.isNull()) {
        logo = new QLabel(sidebar);
        logo->setPixmap(logo_image);
        logo->setAccessibleName(QStringLiteral("Zalvenn logo"));
        logo->setStyleSheet(QStringLiteral("background: transparent;"));
    } else {
        logo = text_label(sidebar, QStringLiteral("Brevant"), point_font(20, true, CLASSIC_FACE),
                          SIDEBAR_TEXT);
    }
    logo->setObjectName(QStringLiteral("sidebar_logo"));
    logo->setAlignment(Qt::AlignCenter);
    logo->setMinimumHeight(ui_px(56));
    col->addWidget(logo);

    const std::pair<const char*, const char*> items[] = {
        {VIEW_START, "Sidebar_start.png"},
        {VIEW_FEATURES, "Sidebar_features.png"},
        {VIEW_EXIT, "Sidebar_exit.png"},
    };
    for (const auto& [name, icon] : items) {
        const QString view = QLatin1StringView(name);
        auto* item = new NavItem(sidebar, view, images_.value(QLatin1StringView(icon)));
        // The view name is captured by value because the loop variable is gone by the time the
        // button is clicked.
        connect(item, &QAbstractButton::clicked, this, [this, view] { _show_view(view); });
        nav_buttons_[view] = item;
        // Equal stretch makes the three items share the height left below the logo.
        col->addWidget(item, 1);
    }
    return sidebar;
}

// Creates an empty view with its heading and appends it to content_layout_. The views share that
// layout: hidden widgets take no space in it, so the one shown fills the area. The builders cast
// page->layout() to QVBoxLayout, so the page must keep that layout type. Storing the page in
// views_ is left to _show_view.
QWidget* StartPage::make_page(const QString& title, const QString& subtitle) {
    auto* page = new QWidget(content_);
    page->setObjectName(title);
    page->setAccessibleName(title + QStringLiteral(" view"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(text_label(page, title, point_font(28, true, CLASSIC_FACE), TEXT));
    if (!subtitle.isEmpty()) {
        col->addSpacing(ui_px(6));
        col->addWidget(text_label(page, subtitle, point_font(13, false, CLASSIC_FACE), MUTED));
    }
    content_layout_->addWidget(page);
    return page;
}

// Null means the view has not been shown yet, which _show_view takes as the signal to build it.
QWidget* StartPage::view(const QString& name) const {
    const auto it = views_.find(name);
    return it == views_.end() ? nullptr : it->second;
}

NavItem* StartPage::nav_item(const QString& name) const {
    const auto it = nav_buttons_.find(name);
    return it == nav_buttons_.end() ? nullptr : it->second;
}

// Sets the state of every sidebar item, so the one that was active before is switched off in the
// same pass. active_menu_ is also what _on_close reads to decide whether the exit question is
// already on screen.
void StartPage::_set_active_menu(const QString& name) {
    active_menu_ = name;
    for (const auto& [view, item] : nav_buttons_) {
        item->set_active(view == name);
    }
}

// Hides the built views, then creates the wanted one if this is its first showing. Later calls
// reuse the stored page, so a builder runs once per name. A name other than Start and Features
// gets the exit view.
void StartPage::_show_view(const QString& name) {
    _set_active_menu(name);
    for (const auto& [view, page] : views_) {
        page->hide();
    }
    QWidget* page = view(name);
    if (!page) {
        if (name == QLatin1StringView(VIEW_START)) {
            page = build_start_view();
        } else if (name == QLatin1StringView(VIEW_FEATURES)) {
            page = build_features_view();
        } else {
            page = build_exit_view();
        }
        views_[name] = page;
    }
    page->show();
    if (name == QLatin1StringView(VIEW_START)) {
        // Read again at each showing of the Start view, so changes made to the file in the
        // meantime appear. This has to follow build_start_view, which creates the layout that the
        // rows go into.
        recent_files_ = load_recent_files(recents_path_);
        _build_recent_items();
    }
}

ClickSurface* StartPage::action_card(QWidget* parent, const QString& title, const QString& text,
                                     const QString& icon) {
    auto* card = new ClickSurface(parent, hex(CARD), hex(CARD_HOVER), hex(BORDER), 18);
    card->setFixedHeight(ui_px(110));
    card->setMinimumWidth(ui_px(420));
    card->setAccessibleName(title);
    card->setAccessibleDescription(text);

    auto* box = new Surface(card, hex(VIDEO_BG), hex(BORDER), 16);
    auto* picture = new QLabel(box);
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet(colour_rule(ACCENT));
    const QPixmap image = images_.value(icon);
    if (!image.isNull()) {
        picture->setPixmap(image);
    } else {
        picture->setText(QStringLiteral("\u25C6"));
        picture->setFont(point_font(24, true, CLASSIC_FACE));
    }
    picture->setObjectName(QStringLiteral("card_icon"));
    picture->setAccessibleName(title + QStringLiteral(" icon"));

    QLabel* heading = text_label(card, title, point_font(20, true, CLASSIC_FACE), TEXT);
    QLabel* line = wrapped_label(card, text, point_font(12, false, CLASSIC_FACE), MUTED, 285);
    line->setFixedWidth(ui_px(285));
    // The card places its parts itself, again at every zoom.
    auto place = [box, picture, heading, line] {
        // The text starts at 100: 18 for the margin, 64 for the icon box and 18 for the gap. With
        // a text width of 285 it ends at 385, inside the card's minimum width of 420. The line's
        // width is fixed, so adjustSize() settles its height from the wrapped text.
        box->setGeometry(ui_px(18), ui_px(14), ui_px(64), ui_px(64));
        picture->setGeometry(0, 0, ui_px(64), ui_px(64));
        heading->move(ui_px(100), ui_px(24));
        heading->adjustSize();
        line->move(ui_px(100), ui_px(58));
        line->adjustSize();
    };
    place();
    // With the card as context, the connection ends when the card is destroyed, so `place` is not
    // called with pointers to labels that are gone.
    connect(&ui_scale_signals(), &UiScaleSignals::changed, card, place);
    card->pass_mouse_through();
    // The pointing hand is set on the whole page while the mouse is over a card, and taken off
    // when it leaves.
    connect(card, &ClickSurface::hover_changed, this, [this](bool inside) {
        if (inside) {
            setCursor(Qt::PointingHandCursor);
        } else {
            unsetCursor();
        }
    });
    return card;
}

// Lays out the two command cards above the recent files box. It also sets recent_scroll_,
// recent_holder_ and recent_layout_; until then those are what the list methods test for null. The
// rows themselves are not made here: _show_view fills them in straight after showing the page.
QWidget* StartPage::build_start_view() {
    QWidget* page =
        make_page(QLatin1StringView(VIEW_START),
                  QStringLiteral("Create a new model, open an existing file, or continue "
                                 "from a recent file."));
    auto* col = static_cast<QVBoxLayout*>(page->layout());
    col->addSpacing(ui_px(22));

    auto* cards = new QHBoxLayout;
    cards->setSpacing(ui_px(28));
    ClickSurface* new_card =
        action_card(page, QStringLiteral("New Model"), QStringLiteral("Create a new ZAL file."),
                    QStringLiteral("New Icon.png"));
    ClickSurface* open_card = action_card(page, QStringLiteral("Open Model"),
                                          QStringLiteral("Open an existing .zal or .json file."),
                                          QStringLiteral("Open Icon.png"));
    new_card->setObjectName(QStringLiteral("new_model_card"));
    open_card->setObjectName(QStringLiteral("open_model_card"));
    cards->addWidget(new_card, 1);
    cards->addWidget(open_card, 1);
    col->addLayout(cards);
    // A failing command must not take the page down; the manager reports opening errors.
    connect(new_card, &QAbstractButton::clicked, this, [this] {
        // _start_modeling hides the page after the manager has returned true, so an exception
        // leaves the page visible and ready for another try. _open_file works the same way.
        try {
            _start_modeling();
        } catch (const std::exception&) {
        }
    });
    connect(open_card, &QAbstractButton::clicked, this, [this] {
        try {
            _open_file();
        } catch (const std::exception&) {
        }
    });

    col->addSpacing(ui_px(26));
    col->addWidget(
        text_label(page, QStringLiteral("Recent Files"), point_font(18, true, CLASSIC_FACE), TEXT));
    col->addSpacing(ui_px(12));

    auto* box = new Surface(page, hex(CARD), hex(BORDER), 18);
    box->setObjectName(QStringLiteral("recent_box"));
    auto* box_col = new QVBoxLayout(box);
    box_col->setContentsMargins(ui_px(12), ui_px(12), ui_px(12), ui_px(12));
    box_col->setSpacing(ui_px(10));
    auto* scroll = new QScrollArea(box);
    recent_scroll_ = scroll;
    scroll->setObjectName(QStringLiteral("recent_scroll"));
    scroll->setAccessibleName(QStringLiteral("Recent files"));
    // The list widget follows the width of the viewport. Together with the horizontal bar being
    // switched off, this makes long names get cut by their labels instead of widening the list.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    recent_holder_ = new QWidget(scroll);
    recent_holder_->setObjectName(QStringLiteral("recent_list"));
    recent_holder_->setAutoFillBackground(false);
    recent_layout_ = new QVBoxLayout(recent_holder_);
    recent_layout_->setContentsMargins(0, 0, 0, 0);
    recent_layout_->setSpacing(ui_px(5));
    scroll->setWidget(recent_holder_);
    // setWidget() gives the list the window colour; the box shows through instead.
    recent_holder_->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    box_col->addWidget(scroll, 1);

    PillButton* clear =
        fixed_button(box, QStringLiteral("Clear List"),
                     button_style(BTN_NEUTRAL, BTN_NEUTRAL_HOVER, TEXT, 10), 120, 34);
    clear->setAccessibleName(QStringLiteral("Clear List"));
    clear->setAccessibleDescription(QStringLiteral("Empties the list of recent files"));
    connect(clear, &QAbstractButton::clicked, this, &StartPage::_clear_recent);
    box_col->addWidget(clear, 0, Qt::AlignRight);
    col->addWidget(box, 1);
    return page;
}

// Builds one row: glyph, file name above folder, and the Open button. `entry` is used only while
// this method runs, apart from the path copied for the click handler.
QWidget* StartPage::recent_row(QWidget* parent, const RecentEntry& entry) {
    auto* row = new Surface(parent, hex(CARD_2), hex(BORDER), 14);
    row->setFixedHeight(ui_px(62));
    row->setAccessibleName(QStringLiteral("Recent file, %1").arg(entry.name));
    row->setAccessibleDescription(entry.path_full);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(ui_px(14), ui_px(6), ui_px(14), ui_px(6));
    h->setSpacing(ui_px(12));
    auto* glyph = new DocumentGlyph(row);
    glyph->setAccessibleName(QStringLiteral("Workbook file"));
    h->addWidget(glyph);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(ui_px(2));
    // A long name or folder is cut with "…" so that "Open" stays in reach; the whole path is
    // in the tooltip and in what a screen reader reads.
    row->setToolTip(entry.path_full);
    auto elided = [row, &entry](const QString& text, const QFont& font, const char* color) {
        auto* l = new ElidedLabel(text, row);
        l->setFont(font);
        l->setStyleSheet(colour_rule(color));
        l->setToolTip(entry.path_full);
        l->setAccessibleDescription(entry.path_full);
        return l;
    };
    ElidedLabel* name = elided(entry.name, point_font(14, true, CLASSIC_FACE), TEXT);
    name->setObjectName(QStringLiteral("recent_name"));
    name->setAccessibleName(QStringLiteral("File name, %1").arg(entry.name));
    ElidedLabel* folder = elided(entry.path, point_font(11, false, CLASSIC_FACE), MUTED);
    folder->setObjectName(QStringLiteral("recent_folder"));
    folder->setAccessibleName(QStringLiteral("Folder, %1").arg(entry.path));
    folder->setTextInteractionFlags(Qt::NoTextInteraction);
    texts->addWidget(name);
    texts->addWidget(folder);
    // The texts take the spare width, so the glyph and the button keep their sizes and the labels
    // give way in a narrow row.
    h->addLayout(texts, 1);
    PillButton* open = fixed_button(row, QStringLiteral("Open"),
                                    button_style(BTN_NEUTRAL, BTN_NEUTRAL_HOVER, TEXT, 10), 74, 34);
    open->setAccessibleName(QStringLiteral("Open %1").arg(entry.name));
    open->setAccessibleDescription(entry.path_full);
    open->setToolTip(entry.path_full);
    // Copied because `entry` refers into recent_files_, and that vector is replaced when a file is
    // opened or the list is reloaded. A reference held by the click handler would then dangle.
    const QString full = entry.path_full;
    connect(open, &QAbstractButton::clicked, this, [this, full] { _open_recent_path(full); });
    h->addWidget(open);
    return row;
}

// Remakes the rows from recent_files_ without reading the file, so callers update that list first.
// Before the Start view exists there is no layout and nothing happens.
void StartPage::_build_recent_items() {
    if (!recent_layout_) {
        return;
    }
    while (QLayoutItem* item = recent_layout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A row's own Open button can lead here through _push_recent, so deleting the row at
            // once would destroy the button while its click is still being handled. deleteLater()
            // waits for the event loop, and hide() takes the old row off the screen meanwhile.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item but not the widget inside it, so the two are freed
        // separately. The closing stretch is an item without a widget.
        delete item;
    }
    if (recent_files_.empty()) {
        auto* empty = new Surface(recent_holder_, hex(CARD_2), hex(BORDER), 14);
        empty->setObjectName(QStringLiteral("recent_empty"));
        empty->setFixedHeight(ui_px(72));
        auto* h = new QHBoxLayout(empty);
        QLabel* text = text_label(empty, QStringLiteral("No recent files yet."),
                                  point_font(14, false, CLASSIC_FACE), MUTED);
        text->setAlignment(Qt::AlignCenter);
        h->addWidget(text);
        recent_layout_->addWidget(empty);
    } else {
        int shown = 0;
        for (const RecentEntry& e : recent_files_) {
            // The counter is compared before it is raised: with ten entries the first eight pass
            // with 0 to 7, and the ninth stops the loop.
            if (shown++ >= RECENT_SHOWN) {
                break;
            }
            recent_layout_->addWidget(recent_row(recent_holder_, e));
        }
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading over the
    // box.
    recent_layout_->addStretch(1);
    scroll_recent_to_top();
}

void StartPage::scroll_recent_to_top() {
    // The newest files are at the top: that is where the list starts whenever it is shown.
    if (recent_scroll_) {
        recent_scroll_->verticalScrollBar()->setValue(0);
    }
}

// Returns the widgets in the list in display order and skips the stretch. When there are no recent
// files, the result holds one widget, the box with the "No recent files yet." text.
QList<QWidget*> StartPage::recent_rows() const {
    QList<QWidget*> rows;
    if (!recent_layout_) {
        return rows;
    }
    for (int i = 0; i < recent_layout_->count(); ++i) {
        if (QWidget* w = recent_layout_->itemAt(i)->widget()) {
            rows << w;
        }
    }
    return rows;
}

// Builds the two cards side by side: features with the example button on the left, tutorials with
// the clickable picture on the right. Both lists get their lines from the entry_list helper, which
// takes a finished badge and places it beside a title and a wrapped text.
QWidget* StartPage::build_features_view() {
    QWidget* page = make_page(QLatin1StringView(VIEW_FEATURES),
                              QStringLiteral("Explore the main software capabilities and open the "
                                             "tutorials playlist."));
    auto* col = static_cast<QVBoxLayout*>(page->layout());
    col->addSpacing(ui_px(20));
    auto* cards = new QHBoxLayout;
    cards->setSpacing(ui_px(24));

    // `wrap` is unscaled, since wrapped_label applies ui_px. It differs between the cards, 430 on
    // the left and 420 on the right. The badge is aligned to the top so that it stays level with
    // the title when the text below wraps.
    auto entry_list = [](QWidget* card, QVBoxLayout* list, QLabel* mark, const QString& title,
                         const QString& text, int wrap) {
        auto* row = new QHBoxLayout;
        row->setSpacing(ui_px(12));
        row->addWidget(mark, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(ui_px(2));
        texts->addWidget(text_label(card, title, point_font(15, true, CLASSIC_FACE), TEXT));
        texts->addWidget(
            wrapped_label(card, text, point_font(12, false, CLASSIC_FACE), MUTED, wrap));
        row->addLayout(texts, 1);
        list->addLayout(row);
    };

    auto* left = new Surface(page, hex(CARD), hex(BORDER), 18);
    left->setObjectName(QStringLiteral("features_card"));
    left->setMinimumHeight(ui_px(540));
    auto* lcol = new QVBoxLayout(left);
    lcol->setContentsMargins(ui_px(18), ui_px(18), ui_px(18), ui_px(18));
    lcol->setSpacing(ui_px(14));
    lcol->addWidget(text_label(left, QStringLiteral("Core Features"),
                               point_font(18, true, CLASSIC_FACE), TEXT));
    const std::pair<const char*, const char*> features[] = {
        {"Bottleneck Identification", "Identify system constraints in seconds."},
        {"Capacity vs Demand Modeling", "Visualize maximum capacity and forecast demand."},
        {"Production Simulation", "Test scenarios before implementation."},
        {"KPI Sensitivity Analysis", "Evaluate how key metrics respond to changes."},
        {"Multi-Scenario Comparison", "Model different production scenarios."},
        {"Throughput Optimization", "Maximize output by optimizing constraints."},
    };
    const QPixmap bullet = images_.value(QStringLiteral("Logo Sin Texto Color.png"));
    for (const auto& [title, text] : features) {
        QLabel* mark = badge(left, 22, palette::BULLET_BADGE, bullet, QStringLiteral("\u2022"),
                             ACCENT, point_font(16, true, CLASSIC_FACE));
        mark->setObjectName(QStringLiteral("feature_bullet"));
        mark->setAccessibleName(QStringLiteral("Feature"));
        entry_list(left, lcol, mark, QLatin1StringView(title), QLatin1StringView(text), 430);
    }
    lcol->addStretch(1);
    // A line to look at before typing one's own: a copy, so the shipped file stays as it is.
    PillButton* example = fixed_button(
        left, QStringLiteral("Open the example workbook"),
        button_style(palette::ACCENT_BLUE, palette::ACCENT_BLUE_HOVER, palette::PANEL_WHITE, 10),
        240, 38);
    example->setObjectName(QStringLiteral("open_example"));
    example->setAccessibleDescription(
        QStringLiteral("Opens a copy of the example workbook in a new, unsaved window"));
    example->setToolTip(QStringLiteral("A pump housing line of eleven operations, as a baseline "
                                       "and an improved model, in a new copy that you save "
                                       "where you like."));
    // open_example hides the page only when the manager reports that the copy was opened. An
    // exception is dropped here, and the page stays as it is.
    connect(example, &QAbstractButton::clicked, this, [this] {
        try {
            open_example();
        } catch (const std::exception&) {
        }
    });
    lcol->addWidget(example, 0, Qt::AlignLeft);

    auto* right = new Surface(page, hex(CARD), hex(BORDER), 18);
    right->setObjectName(QStringLiteral("tutorials_card"));
    right->setMinimumHeight(ui_px(540));
    auto* rcol = new QVBoxLayout(right);
    rcol->setContentsMargins(ui_px(16), ui_px(18), ui_px(16), ui_px(16));
    rcol->setSpacing(ui_px(8));
    rcol->addWidget(text_label(right, QStringLiteral("Learn with Tutorials"),
                               point_font(18, true, CLASSIC_FACE), TEXT));
    const std::pair<const char*, const char*> tutorials[] = {
        {"Getting Started", "Learn how to build your first model and analyze constraints."},
        {"Understanding", "Dive deeper into KPIs and their significance."},
        {"Advanced Simulation", "Explore detailed scenarios with advanced simulation methods."},
        {"Phase Reports", "Generate and review phase reports to organize implementation actions."},
    };
    for (const auto& [title, text] : tutorials) {
        QLabel* mark = badge(right, 20, palette::VIDEO_BADGE, {}, QStringLiteral("\u25B6"),
                             palette::VIDEO_MARK_RED, point_font(10, true, CLASSIC_FACE));
        mark->setAccessibleName(QStringLiteral("Tutorial"));
        entry_list(right, rcol, mark, QLatin1StringView(title), QLatin1StringView(text), 420);
    }
    // The layout adds its own spacing between the last tutorial and the picture, so that amount is
    // taken off first. Unscaled, 24 - 8 = 16 is added and the total gap comes to 24.
    rcol->addSpacing(ui_px(24) - rcol->spacing());

    auto* frame = new ClickSurface(right, hex(palette::ANNOUNCE_WHITE),
                                   hex(palette::ANNOUNCE_WHITE), hex(BORDER), 18);
    frame->setObjectName(QStringLiteral("tutorials_picture"));
    frame->setFixedSize(ui_px(430), ui_px(195));
    frame->setCursor(Qt::PointingHandCursor);
    frame->setAccessibleName(QStringLiteral("Open the tutorials page"));
    frame->setAccessibleDescription(QStringLiteral("Opens the tutorials in your web browser"));
    auto* picture = new QLabel(frame);
    picture->setObjectName(QStringLiteral("tutorials_image"));
    picture->setAccessibleName(QStringLiteral("Tutorials picture"));
    picture->setGeometry(0, 0, 430, 195);
    picture->setAlignment(Qt::AlignCenter);
    const QPixmap card_image = images_.value(QStringLiteral("tutorial card.png"));
    if (!card_image.isNull()) {
        picture->setPixmap(card_image);
    } else {
        picture->setText(QStringLiteral("\u25B6"));
        picture->setFont(point_font(48, true, CLASSIC_FACE));
        picture->setStyleSheet(colour_rule(ACCENT));
    }
    frame->pass_mouse_through();
    connect(frame, &QAbstractButton::clicked, this, &StartPage::open_tutorials);
    rcol->addWidget(frame, 0, Qt::AlignHCenter);
    rcol->addStretch(1);

    // Side by side at one height: 540 pixels, or what the taller card's texts need in the
    // fonts at hand, so that the tutorials picture is never cut at the bottom.
    cards->addWidget(left, 1);
    cards->addWidget(right, 1);
    col->addLayout(cards);
    col->addStretch(1);
    return page;
}

// Asks before the program ends. "Yes" calls _on_close, which goes on to the shutdown because this
// view is the active one at that moment. "No" returns to the Start view, which also reloads the
// recent files.
QWidget* StartPage::build_exit_view() {
    QWidget* page = make_page(QLatin1StringView(VIEW_EXIT), QStringLiteral("Close Zalvenn."));
    auto* col = static_cast<QVBoxLayout*>(page->layout());
    col->addSpacing(ui_px(36));
    auto* card = new Surface(page, hex(CARD), hex(BORDER), 18);
    card->setObjectName(QStringLiteral("exit_card"));
    auto* inner = new QVBoxLayout(card);
    inner->setSpacing(0);
    inner->addStretch(1);
    QLabel* question = text_label(card, QStringLiteral("Are you sure you want to exit\nZalvenn?"),
                                  point_font(28, true, CLASSIC_FACE), TEXT);
    question->setAlignment(Qt::AlignCenter);
    // The label's text holds a line break for its looks; the accessible name gives the same
    // question as one unbroken sentence.
    question->setAccessibleName(QStringLiteral("Are you sure you want to exit Zalvenn?"));
    inner->addWidget(question);
    inner->addSpacing(ui_px(28));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(ui_px(20));
    buttons->addStretch(1);
    PillButton* yes = fixed_button(
        card, QStringLiteral("Yes"),
        button_style(palette::ACCENT_BLUE, palette::ACCENT_BLUE_HOVER, palette::PANEL_WHITE, 12),
        140, 44);
    yes->setObjectName(QStringLiteral("exit_yes"));
    yes->setAccessibleDescription(QStringLiteral("Closes Zalvenn"));
    PillButton* no = fixed_button(card, QStringLiteral("No"),
                                  button_style(BTN_NEUTRAL, BTN_NEUTRAL_HOVER, TEXT, 12), 140, 44);
    no->setObjectName(QStringLiteral("exit_no"));
    no->setAccessibleDescription(QStringLiteral("Back to the Start view"));
    buttons->addWidget(yes);
    buttons->addWidget(no);
    buttons->addStretch(1);
    inner->addLayout(buttons);
    inner->addStretch(1);
    connect(yes, &QAbstractButton::clicked, this, &StartPage::_on_close);
    connect(no, &QAbstractButton::clicked, this,
            [this] { _show_view(QLatin1StringView(VIEW_START)); });
    col->addWidget(card, 1);
    return page;
}

void StartPage::center_on_screen() {
    move(centred_position(this, ui_px(START_W), ui_px(START_H)));
}

// The list is scrolled back first, so the page appears with the newest files in view. raise() and
// activateWindow() then ask for it to come to the front with the keyboard focus.
void StartPage::show_page() {
    scroll_recent_to_top();
    show();
    raise();
    activateWindow();
}

// Runs as the splash window's closing action, from a timer that has this page as its context. The
// page is shown, sized and centred before the manager is told, so whatever the manager does next
// finds the page in place.
void StartPage::after_splash() {
    show_page();
    setFocus();
    resize(ui_px(START_W), ui_px(START_H));
    center_on_screen();
    try {
        manager_.on_splash_done();
    } catch (const std::exception&) {
        // The page is up; anything the manager could not do it reports itself.
    }
}

// The page hides only on a true result. With false it stays up, so the user can choose something
// else.
void StartPage::_start_modeling() {
    if (manager_.new_workbook()) {
        hide();
    }
}

void StartPage::open_example() {
    if (manager_.open_example_workbook()) {
        hide();
    }
}

// The dialog starts in the documents folder if that exists, otherwise in the home folder. An empty
// path means that no file was chosen, and nothing changes. A chosen file takes the same route as a
// click in the recent list, so it is put at the top there too.
void StartPage::_open_file() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = dialogs_.open_file_name(
        this, {QStringLiteral("Open Zalvenn file"),
               QDir(docs).exists() ? docs : QDir::homePath(),
               {QStringLiteral("Zalvenn files (*.json *.zal)"), QStringLiteral("All files (*)")},
               {}});
    if (path.isEmpty()) {
        return;
    }
    _open_recent_path(path);
}

// A copy: opening rewrites the recent list, which a caller's reference may point into.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void StartPage::_open_recent_path(QString path) {
    if (path.isEmpty()) {
        return;
    }
    // Listed before the opening is tried, so a file that then fails to open stays listed.
    _push_recent(path);
    if (manager_.open_workbook(path)) {
        hide();
    }
}

// Writes the file, reads it back and remakes the rows, so the page shows what was really stored,
// with duplicates and the order settled by push_recent_path. With a `limit` of 8 the file may keep
// up to 24 objects, while RECENT_SHOWN limits the list loaded here to 8.
void StartPage::_push_recent(const QString& path, int limit) {
    push_recent_path(recents_path_, path, limit);
    recent_files_ = load_recent_files(recents_path_, RECENT_SHOWN);
    _build_recent_items();
}

// Empties the list in memory and the stored one. The rows are then made from the emptied vector
// without reading the file, which brings up the "No recent files yet." box.
void StartPage::_clear_recent() {
    recent_files_.clear();
    save_recent_files(recents_path_, {});
    _build_recent_items();
}

// A local page that does not exist is reported here by its path, before the opener is asked.
// Otherwise the opener gets the address, and its failure callback shows a message with the
// location.
void StartPage::open_tutorials() {
    const QUrl url = tutorials_url();
    const QString title = QStringLiteral("Tutorials");
    const QString failed = QStringLiteral("Could not open the tutorials page.\n\nDetails: ");
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
        dialogs_.message(
            this, MessageKind::error, title,
            failed + QStringLiteral("The file '%1' does not exist.").arg(url.toLocalFile()));
        return;
    }
    // Where the user can open the page by hand: a file as the path they would type.
    const QString location =
        url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toDisplayString();
    // The callback may run after this method has returned, when the page could already be gone.
    // The QPointer turns null in that case and no message is shown. The texts are captured by
    // value for the same reason.
    const QPointer<StartPage> page(this);
    opener_->open(url, [page, title, failed, location] {
        if (page) {
            page->dialogs_.message(page, MessageKind::error, title,
                                   failed +
                                       QStringLiteral("No program on this computer opens it. "
                                                      "You can open it in a web browser at:\n") +
                                       location);
        }
    });
}

// Closing takes two steps. The first request switches to the exit view; a request made while that
// view is active shuts down through the manager. The "Yes" button and the window's own close
// button both end up here, so closing the window twice also leaves the program.
void StartPage::_on_close() {
    if (active_menu_ != QLatin1StringView(VIEW_EXIT)) {
        _show_view(QLatin1StringView(VIEW_EXIT));
        return;
    }
    manager_.shutdown();
}

void StartPage::closeEvent(QCloseEvent* event) {
    // Refused in every case, so the close event itself does not hide or close the window. What
    // happens next is decided by _on_close.
    event->ignore();
    _on_close();
}

} // namespace zal
