#include "platform/backend/qt/QtBackend.h"

#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QMargins>
#include <QMessageBox>
#include <QMetaObject>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QTransform>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/backend/BoxLayout.h"
#include "platform/backend/Presentation.h"
#include "platform/backend/PresentedWindow.h"
#include "platform/core/AppHooks.h"
#include "platform/core/Consts.h"
#include "platform/core/System.h"
#include "platform/graphics/Bitmap.h"
#include "platform/services/ErrorLine.h"
#include "platform/services/Folders.h"

namespace platform::qt {

namespace {

// Every call from Qt into our code goes through here: nothing may unwind through Qt.
template <class F>
void Guarded(F&& f) {
    RunHandled(nullptr, std::forward<F>(f));
}

// The window library's own messages while it connects to the desktop. A display that cannot be
// reached makes it give up with a fatal message after several lines of its own: those are held
// back and the user gets one line instead. Held messages of a connection that succeeded are
// passed on as they would have been.
std::mutex g_heldMutex;
std::vector<std::pair<QtMsgType, QString>> g_held;

void HoldConnectMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        WriteErrorLine(consts::SNoDisplay);
        std::_Exit(1);
    }
    std::lock_guard lock(g_heldMutex);
    g_held.emplace_back(type, message);
}

// True when the platform plugin in use draws on a desktop: none chosen (the default is the X
// server or a Wayland compositor), or one of those chosen. Offscreen and the like need none.
bool NeedsDisplay() {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (!chosen || !*chosen) return true;
    std::string first(chosen);
    first = first.substr(0, first.find_first_of(";:"));
    return first == "xcb" || first.rfind("wayland", 0) == 0;
}

bool DisplayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

unsigned ShiftBits(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    unsigned bits = 0;
    if (mods & Qt::ShiftModifier) bits |= kShift;
    if (mods & Qt::AltModifier) bits |= kAlt;
    if (mods & Qt::ControlModifier) bits |= kCtrl;
    if (buttons & Qt::LeftButton) bits |= kLeft;
    if (buttons & Qt::RightButton) bits |= kRight;
    if (buttons & Qt::MiddleButton) bits |= kMiddle;
    return bits;
}

bool ToButton(Qt::MouseButton b, MouseButton& out) {
    switch (b) {
        case Qt::LeftButton: out = MouseButton::Left; return true;
        case Qt::RightButton: out = MouseButton::Right; return true;
        case Qt::MiddleButton: out = MouseButton::Middle; return true;
        default: return false;
    }
}

// Our code for a Qt key, or None for a key the toolkit does not name.
KeyCode ToKeyCode(const QKeyEvent& e) {
    const bool keypad = (e.modifiers() & Qt::KeypadModifier) != 0;
    const int k = e.key();
    switch (k) {
        case Qt::Key_Backspace: return KeyCode::Backspace;
        case Qt::Key_Tab: return KeyCode::Tab;
        case Qt::Key_Return:
        case Qt::Key_Enter: return KeyCode::Return;
        case Qt::Key_Escape: return KeyCode::Escape;
        case Qt::Key_Space: return KeyCode::Space;
        case Qt::Key_PageUp: return KeyCode::PageUp;
        case Qt::Key_PageDown: return KeyCode::PageDown;
        case Qt::Key_End: return KeyCode::End;
        case Qt::Key_Home: return KeyCode::Home;
        case Qt::Key_Left: return KeyCode::Left;
        case Qt::Key_Up: return KeyCode::Up;
        case Qt::Key_Right: return KeyCode::Right;
        case Qt::Key_Down: return KeyCode::Down;
        case Qt::Key_Plus: return keypad ? KeyCode::KeypadAdd : KeyCode::Plus;
        case Qt::Key_Equal: return KeyCode::Plus;  // the key that holds "+"
        case Qt::Key_Minus: return keypad ? KeyCode::KeypadSubtract : KeyCode::Minus;
        default: break;
    }
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return keypad ? KeypadKey(k - Qt::Key_0) : DigitKey(k - Qt::Key_0);
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return LetterKey(static_cast<char>('A' + (k - Qt::Key_A)));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return FunctionKey(1 + (k - Qt::Key_F1));
    return KeyCode::None;
}

// A window frame assumed until the real one is known (once the window is on view): generous,
// so that the scale chosen at start rarely has to shrink when the frame shows up.
constexpr FrameMargins kFrameGuess{8, 40, 8, 8};

// The one native window of a form: receives every input event of the form and shows what the
// form presented. What input means and where the window goes is PresentedWindow's; this class
// does what that asks of a Qt window. Qt's own high-DPI scaling is undone when painting, so every
// device pixel is one of ours.
class HostWidget final : public QWidget, public PresentedWindow {
public:
    HostWidget(HostWindowClient& client, const Backend& backend) : PresentedWindow(client, backend) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }

    // ---- HostWindow
    void SetCaption(const std::string& caption) override { setWindowTitle(QString::fromStdString(caption)); }
    void SetFixedClientSize(int width, int height, bool minimizeBox, bool maximizeBox) override {
        SetLogicalSize(std::max(width, 1), std::max(height, 1));
        Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint;
        if (minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
        if (maximizeBox) flags |= Qt::WindowMaximizeButtonHint;
        if (windowFlags() != flags) {
            const bool shown = isVisible();
            setWindowFlags(flags);  // hides a shown window
            if (shown) show();
        }
    }
    // Before the window is on screen its frame is not known: it is guessed then, and the window
    // centred again once the frame is known.
    void CenterOnScreen() override {
        if (!screen() && !QGuiApplication::primaryScreen()) return;
        centerPending_ = !FrameSeen();
        if (isFullScreen()) {
            centerPending_ = true;  // on leaving
            return;
        }
        PresentedWindow::CenterOnScreen();
    }
    void Show() override {
        if (!shownOnce_ && CurrentPresentation().StartFullScreen()) {
            shownOnce_ = true;
            LiftSizeLimits();
            showFullScreen();
            return;
        }
        shownOnce_ = true;
        show();
    }
    void Hide() override { hide(); }
    bool Visible() const override { return isVisible(); }
    // Puts rect of the form's surface on the screen, painted from the surface itself: at once,
    // or, when the form presents from within a paint (HostPaint), by that paint once the form's
    // part has returned. The window keeps no copy: what it shows lives in its backing store.
    void Present(const SurfaceView& surface, const TRect& rect) override {
        const Placement& p = CurrentPresentation().CurrentPlacement();
        const TRect r =
            IntersectRect(rect, Rect(0, 0, std::min(p.width, surface.width), std::min(p.height, surface.height)));
        if (r.IsEmpty()) return;
        view_ = surface;
        if (inPaint_) return;
        repaint(ToWidget(p.ToDevice(r)));
        view_ = {};
    }
    // Asks for a paint of rect (logical pixels).
    void Invalidate(const TRect& rect) override {
        update(ToWidget(CurrentPresentation().CurrentPlacement().ToDevice(rect)));
    }
    void SetCursor(CursorShape cursor) override {
        setCursor(cursor == CursorShape::HandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const double dpr = devicePixelRatioF();
        const QRect e = event->rect();
        const TRect device = Rect(
            static_cast<int>(std::floor(e.left() * dpr)), static_cast<int>(std::floor(e.top() * dpr)),
            static_cast<int>(std::ceil((e.right() + 1) * dpr)), static_cast<int>(std::ceil((e.bottom() + 1) * dpr)));
        const TRect logical = CurrentPresentation().CurrentPlacement().ToLogical(device);
        if (!logical.IsEmpty()) {
            inPaint_ = true;
            Guarded([&] { Client().HostPaint(logical); });
            inPaint_ = false;
        }
        // A form that presented nothing (its painting failed) leaves the backing store as it
        // was: the picture last presented stays on view.
        if (view_.top || logical.IsEmpty()) PaintDevice(device);
        view_ = {};
        if (centerPending_ && !isFullScreen()) {
            centerPending_ = false;
            QTimer::singleShot(0, this, [this] {
                // The real frame may leave less room than the guess did.
                if (CurrentPresentation().FitScale(NativeScreen(), NativeFrame())) ApplyWindowSize();
                CenterOnScreen();
            });
        }
    }
    void resizeEvent(QResizeEvent*) override { UpdatePlacement(); }
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() != QEvent::WindowStateChange) return;
        // F11, the start option or the window manager's own request: the same picture.
        if (isFullScreen()) {
            LiftSizeLimits();
        } else {
            ApplyWindowSize();
            // Back where the window was (the toolkit would leave it at the screen's corner, its
            // frame off the screen), or centred when it started fullscreen.
            restoring_ = true;
            QTimer::singleShot(0, this, [this] {
                restoring_ = false;
                if (isFullScreen()) return;
                if (haveNormalPos_)
                    setGeometry(QRect(normalPos_, WindowSize()));
                else
                    CenterOnScreen();
            });
        }
        UpdatePlacement();
    }
    void moveEvent(QMoveEvent*) override {
        if (!restoring_ && isVisible() && !isFullScreen() && size() == WindowSize()) {
            normalPos_ = geometry().topLeft();
            haveNormalPos_ = true;
        }
    }
    void mousePressEvent(QMouseEvent* e) override { Mouse(MouseAction::Down, e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(MouseAction::DoubleClick, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Mouse(MouseAction::Up, e); }
    void mouseMoveEvent(QMouseEvent* e) override { Mouse(MouseAction::Move, e); }
    void leaveEvent(QEvent*) override {
        Guarded([&] { PointerLeft(); });
    }
    void wheelEvent(QWheelEvent* e) override {
        const QPoint d = ToDevice(e->position());
        const unsigned shift = ShiftBits(e->modifiers(), e->buttons());
        Guarded([&] { WheelInput(e->angleDelta().y(), shift, d.x(), d.y()); });
    }
    void keyPressEvent(QKeyEvent* e) override {
        const KeyCode key = ToKeyCode(*e);
        const unsigned shift = ShiftBits(e->modifiers(), Qt::NoButton);
        Guarded([&] { KeyDown(key, shift, e->isAutoRepeat()); });
    }
    void closeEvent(QCloseEvent* e) override {
        // The form decides (OnCloseQuery); it never lets the window system close it directly.
        e->ignore();
        Guarded([&] { Client().HostCloseRequest(); });
    }

    // ---- PresentedWindow: the widget's screen, frame and geometry in device pixels
    ScreenArea NativeScreen() const override {
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!s) return {};
        return {ToDevice(s->geometry()), ToDevice(s->availableGeometry())};
    }
    // As last seen around the window, or the guess until one has been seen.
    FrameMargins NativeFrame() const override {
        const double dpr = devicePixelRatioF();
        const QMargins m = FrameDip();
        return {qRound(m.left() * dpr), qRound(m.top() * dpr), qRound(m.right() * dpr), qRound(m.bottom() * dpr)};
    }
    int NativeClientWidth() const override { return qRound(width() * devicePixelRatioF()); }
    int NativeClientHeight() const override { return qRound(height() * devicePixelRatioF()); }
    bool NativeFullScreen() const override { return isFullScreen(); }
    void NativeSetFullScreen(bool on) override {
        if (on == isFullScreen()) return;
        if (on) {
            LiftSizeLimits();
            showFullScreen();
        } else {
            showNormal();
        }
    }
    TRect NativeClientRect() const override { return ToDevice(geometry()); }
    void NativeSetClientSize(int, int) override { ApplyWindowSize(); }
    void NativeSetClientRect(const TRect& rect) override {
        ApplyWindowSize();
        const double dpr = devicePixelRatioF();
        setGeometry(QRect(QPoint(qRound(rect.Left / dpr), qRound(rect.Top / dpr)), WindowSize()));
    }
    // A top-level widget's position is its frame's.
    void NativeMoveClient(int left, int top) override {
        const double dpr = devicePixelRatioF();
        const QMargins m = FrameDip();
        move(qRound(left / dpr) - m.left(), qRound(top / dpr) - m.top());
    }
    void NativeRepaintAll() override { update(); }  // the paint asks the form for every pixel again

private:
    // Paints device rect area of the client: the picture scaled where it lies, black around it.
    // Into the window's own backing store, device pixels are written there directly (one pass,
    // no resampling by the painter); a paint that goes elsewhere (a grab) gets a scaled image.
    void PaintDevice(const TRect& area) {
        QPainter painter(this);
        QBackingStore* store = backingStore();
        QPaintDevice* target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
        if (store && target && target == store->paintDevice() && target->devType() == QInternal::Image) {
            painter.end();
            auto* image = static_cast<QImage*>(target);
            const TRect a = IntersectRect(area, Rect(0, 0, image->width(), image->height()));
            const QImage::Format format = image->format();
            if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                format == QImage::Format_ARGB32_Premultiplied) {
                // A new backing store's pages are made present at once, not faulted in one by one.
                if (image->constBits() != prefaulted_) {
                    prefaulted_ = image->constBits();
                    sys::PrefaultForWriting(image->bits(), static_cast<std::size_t>(image->sizeInBytes()));
                }
                PaintWindow(view_, CurrentPresentation().CurrentPlacement(), a, image->bits(), image->bytesPerLine());
                return;
            }
            painter.begin(this);
        }
        QImage part(std::max(area.Width(), 1), std::max(area.Height(), 1), QImage::Format_RGB32);
        Placement shifted = CurrentPresentation().CurrentPlacement();
        shifted.offset = {shifted.offset.X - area.Left, shifted.offset.Y - area.Top};
        PaintWindow(view_, shifted, Rect(0, 0, area.Width(), area.Height()), part.bits(), part.bytesPerLine());
        // Device pixels one to one: the painter's high-DPI scale is undone, so nothing is resampled.
        const double dpr = devicePixelRatioF();
        painter.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
        painter.drawImage(QPoint(area.Left, area.Top), part);
    }
    TRect ToDevice(const QRect& r) const {
        const double dpr = devicePixelRatioF();
        return Bounds(qRound(r.x() * dpr), qRound(r.y() * dpr), qRound(r.width() * dpr), qRound(r.height() * dpr));
    }
    // The window system's frame in Qt's units.
    QMargins FrameDip() const {
        FrameSeen();
        return margins_;
    }
    bool FrameSeen() const {
        if (isVisible() && !isFullScreen()) {
            const QRect f = frameGeometry(), g = geometry();
            if (f != g) {
                margins_ = {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
                frameSeen_ = true;
            }
        }
        return frameSeen_;
    }
    // The windowed size in Qt's units, covering the picture's device pixels.
    QSize WindowSize() const {
        const double dpr = devicePixelRatioF();
        const Presentation& p = CurrentPresentation();
        return {std::max(1, static_cast<int>(std::ceil(p.WindowWidth() / dpr - 1e-9))),
                std::max(1, static_cast<int>(std::ceil(p.WindowHeight() / dpr - 1e-9)))};
    }
    void ApplyWindowSize() {
        if (!isFullScreen()) setFixedSize(WindowSize());
    }
    // A fixed size would keep a fullscreen window at the picture's size.
    void LiftSizeLimits() {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    QPoint ToDevice(const QPointF& pos) const {
        const double dpr = devicePixelRatioF();
        return {static_cast<int>(std::floor(pos.x() * dpr + 1e-6)), static_cast<int>(std::floor(pos.y() * dpr + 1e-6))};
    }
    // Device rect to the widget's units, rounded outwards.
    QRect ToWidget(const TRect& device) const {
        const double dpr = devicePixelRatioF();
        const int l = static_cast<int>(std::floor(device.Left / dpr)),
                  t = static_cast<int>(std::floor(device.Top / dpr));
        const int r = static_cast<int>(std::ceil(device.Right / dpr)),
                  b = static_cast<int>(std::ceil(device.Bottom / dpr));
        return QRect(l, t, r - l, b - t);
    }
    void Mouse(MouseAction action, QMouseEvent* e) {
        MouseButton button = MouseButton::Left;
        if (action != MouseAction::Move && !ToButton(e->button(), button)) return;
        const QPoint d = ToDevice(e->position());
        const unsigned shift = ShiftBits(e->modifiers(), e->buttons());
        Guarded([&] { MouseInput(action, button, shift, d.x(), d.y()); });
    }

    SurfaceView view_;                   // the form's surface while it is being presented, else none
    const uchar* prefaulted_ = nullptr;  // the backing store image last made present
    bool inPaint_ = false;
    bool centerPending_ = false;
    mutable QMargins margins_{kFrameGuess.left, kFrameGuess.top, kFrameGuess.right, kFrameGuess.bottom};
    mutable bool frameSeen_ = false;
    bool shownOnce_ = false;
    QPoint normalPos_;  // where the client area last was, windowed
    bool haveNormalPos_ = false;
    bool restoring_ = false;
};

// A message box that goes where its placement says once Qt has given it its size: centred on
// the window it belongs to, within the screen's available area.
class PlacedBox final : public QMessageBox {
public:
    PlacedBox(QWidget* parent, const BoxPlacement& placement) : QMessageBox(parent), placement_(placement) {}

protected:
    void showEvent(QShowEvent* e) override {
        QMessageBox::showEvent(e);  // sizes the box
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (placement_.over.IsEmpty() || !s) return;
        const double dpr = devicePixelRatioF();
        // The box's own frame is not known before it is on view: its window's stands in.
        QMargins frame;
        if (const QWidget* owner = parentWidget(); owner && owner->isVisible() && !owner->isFullScreen()) {
            const QRect f = owner->frameGeometry(), g = owner->geometry();
            frame = {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
        }
        const QRect a = s->availableGeometry();
        const TRect outer = PlaceBox(
            placement_, qRound((width() + frame.left() + frame.right()) * dpr),
            qRound((height() + frame.top() + frame.bottom()) * dpr),
            Bounds(qRound(a.x() * dpr), qRound(a.y() * dpr), qRound(a.width() * dpr), qRound(a.height() * dpr)));
        move(qRound(outer.Left / dpr), qRound(outer.Top / dpr));
    }

private:
    BoxPlacement placement_;
};

}  // namespace

struct QtBackend::Impl {
    std::thread::id uiThread = std::this_thread::get_id();
    std::string argv0 = "orvantis";
    int argc = 1;
    char* argv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> app;
    std::mutex postMutex;
    bool appReady = false;                          // under postMutex
    std::vector<std::function<void()>> earlyPosts;  // posted before the application existed
    std::atomic<bool> quitRequested{false};
    std::map<int, std::unique_ptr<QTimer>> timers;
    int nextTimer = 1;

    bool HaveApp() const { return app || QCoreApplication::instance(); }

    void EnsureApp() {
        if (HaveApp()) return;
        if (NeedsDisplay() && !DisplayNamed()) {
            WriteErrorLine(consts::SNoDisplay);
            std::exit(1);
        }
        const std::string exe = ExeName();
        if (!exe.empty()) argv0 = exe;
        argv[0] = argv0.data();
        const QtMessageHandler previous = qInstallMessageHandler(HoldConnectMessage);
        app = std::make_unique<QApplication>(argc, argv);
        qInstallMessageHandler(previous);
        std::vector<std::pair<QtMsgType, QString>> held;
        {
            std::lock_guard lock(g_heldMutex);
            held.swap(g_held);
        }
        for (const auto& [type, message] : held) qt_message_output(type, QMessageLogContext(), message);
        QApplication::setQuitOnLastWindowClosed(false);
        std::vector<std::function<void()>> early;
        {
            std::lock_guard lock(postMutex);
            appReady = true;
            early.swap(earlyPosts);
        }
        for (auto& fn : early) Queue(std::move(fn));
    }

    static void Queue(std::function<void()> fn) {
        QMetaObject::invokeMethod(
            qApp, [fn = std::move(fn)] { Guarded(fn); }, Qt::QueuedConnection);
    }
};

QtBackend::QtBackend() : impl_(std::make_unique<Impl>()) {}

QtBackend::~QtBackend() {
    impl_->timers.clear();
    impl_->app.reset();
}

bool QtBackend::OpenDisplay() {
    if (!impl_->HaveApp() && NeedsDisplay() && !DisplayNamed()) return false;
    impl_->EnsureApp();
    return true;
}

std::unique_ptr<HostWindow> QtBackend::CreateHostWindow(HostWindowClient& client) {
    impl_->EnsureApp();
    return std::make_unique<HostWidget>(client, *this);
}

BoxAnswer QtBackend::MessageBox(const MessageBoxRequest& request) {
    impl_->EnsureApp();
    QWidget* parent = QApplication::activeWindow();
    PlacedBox box(parent, request.placement);
    const double dpr = box.devicePixelRatioF();
    const BoxMetrics m = BoxMetricsAt(request.placement.scale);
    const auto units = [dpr](int devicePixels) { return std::max(1, qRound(devicePixels / dpr)); };
    // Text, icon and buttons at the window's scale: the font is inherited by every part.
    QFont font = box.font();
    font.setPixelSize(units(m.fontPixels));
    box.setFont(font);
    box.setWindowTitle(QString::fromStdString(request.caption));
    // Line breaks are CR LF in the program's texts.
    box.setText(QString::fromStdString(request.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box.setTextFormat(Qt::PlainText);
    const QStyle::StandardPixmap icon = [&] {
        switch (request.icon) {
            case BoxIcon::Error: return QStyle::SP_MessageBoxCritical;
            case BoxIcon::Question: return QStyle::SP_MessageBoxQuestion;
            case BoxIcon::Warning: return QStyle::SP_MessageBoxWarning;
            case BoxIcon::Information: return QStyle::SP_MessageBoxInformation;
            case BoxIcon::None: break;
        }
        return QStyle::SP_CustomBase;
    }();
    if (icon != QStyle::SP_CustomBase) {
        // A style's icon comes as large as it was drawn, not larger: it is scaled up here.
        const int side = m.iconSize;  // device pixels
        QPixmap pixmap = box.style()->standardIcon(icon, nullptr, &box).pixmap(QSize(side, side));
        pixmap = pixmap.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(dpr);
        box.setIconPixmap(pixmap);
    }
    const std::vector<BoxAnswer> answers = ButtonAnswers(request.buttons);
    std::vector<QPushButton*> buttons;
    for (const BoxAnswer answer : answers) {
        const auto [label, role] = [answer]() -> std::pair<const char*, QMessageBox::ButtonRole> {
            switch (answer) {
                case BoxAnswer::Ok: return {"OK", QMessageBox::AcceptRole};
                case BoxAnswer::Cancel: return {"キャンセル", QMessageBox::RejectRole};
                case BoxAnswer::Abort: return {"中止", QMessageBox::RejectRole};
                case BoxAnswer::Retry: return {"再試行", QMessageBox::AcceptRole};
                case BoxAnswer::Ignore: return {"無視", QMessageBox::AcceptRole};
                case BoxAnswer::Yes: return {"はい", QMessageBox::YesRole};
                case BoxAnswer::No: return {"いいえ", QMessageBox::NoRole};
            }
            return {"OK", QMessageBox::AcceptRole};
        }();
        buttons.push_back(box.addButton(QString::fromUtf8(label), role));
        buttons.back()->setMinimumSize(units(m.buttonWidth), units(m.buttonHeight));
    }
    const std::size_t def =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(request.defaultButton, 0)), buttons.size() - 1);
    box.setDefaultButton(buttons[def]);
    box.setEscapeButton(buttons[def]);
    // The box lays itself out anew as its parts are set: its spacing is set last.
    if (QLayout* layout = box.layout()) {
        layout->setContentsMargins(units(m.margin), units(m.margin), units(m.margin), units(m.margin));
        layout->setSpacing(units(m.spacing));
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == clicked) return answers[i];
    return answers[def];
}

int QtBackend::ScreenBitsPerPixel() {
    impl_->EnsureApp();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 32;
}

void QtBackend::ProcessMessages() {
    impl_->EnsureApp();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtBackend::Run() {
    impl_->EnsureApp();
    // A quit posted before the loop started (possibly already handled by a pump, when no loop
    // could end) still ends this loop once what is queued has been handled.
    if (impl_->quitRequested) {
        ProcessMessages();
        return;
    }
    QApplication::exec();
}

void QtBackend::PostQuit() {
    impl_->quitRequested = true;
    Post([] { QCoreApplication::exit(0); });
}

void QtBackend::Post(std::function<void()> fn) {
    {
        std::lock_guard lock(impl_->postMutex);
        if (!impl_->appReady) {
            impl_->earlyPosts.push_back(std::move(fn));
            return;
        }
    }
    Impl::Queue(std::move(fn));
}

bool QtBackend::IsUiThread() const { return std::this_thread::get_id() == impl_->uiThread; }

int QtBackend::SetTimer(unsigned intervalMs, std::function<void()> onTick) {
    if (intervalMs == 0) return 0;
    impl_->EnsureApp();
    auto timer = std::make_unique<QTimer>();
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(static_cast<int>(std::min<unsigned>(intervalMs, 0x7FFFFFFF)));
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [tick = std::move(onTick)] { Guarded(tick); });
    timer->start();
    const int id = impl_->nextTimer++;
    impl_->timers[id] = std::move(timer);
    return id;
}

void QtBackend::KillTimer(int id) {
    auto it = impl_->timers.find(id);
    if (it == impl_->timers.end()) return;
    it->second->stop();
    // The tick being run may be the one killing its timer: delete it from the loop.
    it->second.release()->deleteLater();
    impl_->timers.erase(it);
}

}  // namespace platform::qt
