#include "platform/backend/qt/QtBackend.h"

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QMessageBox>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/AppHooks.h"
#include "platform/services/Folders.h"

namespace platform::qt {

namespace {

// Win32 results the boxes can give beyond those in Backend.h.
constexpr int IDABORT = 3, IDRETRY = 4, IDIGNORE = 5;

bool ReportFirstFrame() {
    static const bool report = std::getenv("ORVANTIS_BENCH_FIRST_FRAME") != nullptr;
    return report;
}

// Every call from Qt into our code goes through here: nothing may unwind through Qt.
template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (...) {
        HandleApplicationException(nullptr);
    }
}

TRect ToRect(const QRect& r) { return Bounds(r.x(), r.y(), r.width(), r.height()); }
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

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

// The one native window of a form: receives every input event of the form and shows the
// frame the form presented last.
class HostWidget final : public QWidget {
public:
    HostWidget(HostWindowClient& client, QtBackend& backend) : client_(client), backend_(backend) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
    }

    // Centres the outer window on its screen. Before the window is on screen its frame is not
    // known: the client area is centred then, and the whole window once the frame is known.
    void CenterOnScreen() {
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!s) return;
        const QRect area = s->geometry();
        const QSize outer = frameGeometry().size();
        move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
        centerPending_ = !isVisible();
    }

    // Copies rect of the form's surface into the frame the window shows.
    void Present(const SurfaceView& surface, const TRect& rect) {
        if (frame_.width() != surface.width || frame_.height() != surface.height) {
            frame_ = QImage(surface.width, surface.height, QImage::Format_RGB32);
            frame_.fill(Qt::black);
        }
        const TRect r = IntersectRect(rect, Rect(0, 0, surface.width, surface.height));
        if (r.IsEmpty()) return;
        const std::size_t bytes = static_cast<std::size_t>(r.Width()) * 4;
        for (int y = r.Top; y < r.Bottom; ++y)
            std::memcpy(frame_.scanLine(y) + 4 * r.Left, surface.Row(y) + 4 * static_cast<std::size_t>(r.Left), bytes);
        if (!inPaint_) repaint(ToQRect(r));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        inPaint_ = true;
        Guarded([&] { client_.HostPaint(ToRect(event->rect())); });
        inPaint_ = false;
        QPainter painter(this);
        const QRect shown = event->rect() & frame_.rect();
        if (shown != event->rect()) painter.fillRect(event->rect(), Qt::black);
        if (!shown.isEmpty()) painter.drawImage(shown.topLeft(), frame_, shown);
        painter.end();
        if (centerPending_) {
            centerPending_ = false;
            QTimer::singleShot(0, this, [this] { CenterOnScreen(); });
        }
        if (ReportFirstFrame() && !reported_) {
            reported_ = true;
            timespec ts{};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            std::printf("first-frame-ns %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
            std::fflush(stdout);
            backend_.PostQuit();
        }
    }
    void mousePressEvent(QMouseEvent* e) override { Mouse(MouseAction::Down, e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(MouseAction::DoubleClick, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Mouse(MouseAction::Up, e); }
    void mouseMoveEvent(QMouseEvent* e) override { Mouse(MouseAction::Move, e); }
    void leaveEvent(QEvent*) override {
        Guarded([&] { client_.HostMouse(MouseAction::Leave, MouseButton::Left, 0, -1, -1); });
    }
    void closeEvent(QCloseEvent* e) override {
        // The form decides (OnCloseQuery); it never lets the window system close it directly.
        e->ignore();
        Guarded([&] { client_.HostCloseRequest(); });
    }

private:
    void Mouse(MouseAction action, QMouseEvent* e) {
        MouseButton button = MouseButton::Left;
        if (action != MouseAction::Move && !ToButton(e->button(), button)) return;
        const QPoint p = e->position().toPoint();
        const unsigned shift = ShiftBits(e->modifiers(), e->buttons());
        Guarded([&] { client_.HostMouse(action, button, shift, p.x(), p.y()); });
    }

    HostWindowClient& client_;
    QtBackend& backend_;
    QImage frame_;  // what the form presented, top row first
    bool inPaint_ = false;
    bool reported_ = false;
    bool centerPending_ = false;
};

class QtHostWindow final : public HostWindow {
public:
    QtHostWindow(HostWindowClient& client, QtBackend& backend)
        : widget_(std::make_unique<HostWidget>(client, backend)) {}

    void SetCaption(const std::string& caption) override { widget_->setWindowTitle(QString::fromStdString(caption)); }
    void SetFixedClientSize(int width, int height, bool minimizeBox, bool maximizeBox) override {
        width = std::max(width, 1);
        height = std::max(height, 1);
        widget_->setFixedSize(width, height);
        Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint;
        if (minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
        if (maximizeBox) flags |= Qt::WindowMaximizeButtonHint;
        if (widget_->windowFlags() != flags) {
            const bool shown = widget_->isVisible();
            widget_->setWindowFlags(flags);  // hides a shown window
            if (shown) widget_->show();
        }
    }
    void CenterOnScreen() override { widget_->CenterOnScreen(); }
    void Show() override { widget_->show(); }
    void Hide() override { widget_->hide(); }
    bool Visible() const override { return widget_->isVisible(); }
    void Present(const SurfaceView& surface, const TRect& rect) override { widget_->Present(surface, rect); }
    void Invalidate(const TRect& rect) override { widget_->update(ToQRect(rect)); }
    void SetCursor(CursorShape cursor) override {
        widget_->setCursor(cursor == CursorShape::HandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

private:
    std::unique_ptr<HostWidget> widget_;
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

    void EnsureApp() {
        if (app || QCoreApplication::instance()) return;
        const std::string exe = ExeName();
        if (!exe.empty()) argv0 = exe;
        argv[0] = argv0.data();
        app = std::make_unique<QApplication>(argc, argv);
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

std::unique_ptr<HostWindow> QtBackend::CreateHostWindow(HostWindowClient& client) {
    impl_->EnsureApp();
    return std::make_unique<QtHostWindow>(client, *this);
}

int QtBackend::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    impl_->EnsureApp();
    QWidget* parent = QApplication::activeWindow();
    QMessageBox box(parent);
    box.setWindowTitle(QString::fromStdString(caption));
    // Line breaks are CR LF in the program's texts.
    box.setText(QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box.setTextFormat(Qt::PlainText);
    switch (flags & 0xF0) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    struct Choice {
        const char* label;
        QMessageBox::ButtonRole role;
        int id;
    };
    std::vector<Choice> choices;
    switch (flags & 0xF) {
        case MB_OKCANCEL:
            choices = {{"OK", QMessageBox::AcceptRole, IDOK}, {"キャンセル", QMessageBox::RejectRole, IDCANCEL}};
            break;
        case 2:
            choices = {{"中止", QMessageBox::RejectRole, IDABORT},
                       {"再試行", QMessageBox::AcceptRole, IDRETRY},
                       {"無視", QMessageBox::AcceptRole, IDIGNORE}};
            break;
        case MB_YESNOCANCEL:
            choices = {{"はい", QMessageBox::YesRole, IDYES},
                       {"いいえ", QMessageBox::NoRole, IDNO},
                       {"キャンセル", QMessageBox::RejectRole, IDCANCEL}};
            break;
        case MB_YESNO: choices = {{"はい", QMessageBox::YesRole, IDYES}, {"いいえ", QMessageBox::NoRole, IDNO}}; break;
        case 5:
            choices = {{"再試行", QMessageBox::AcceptRole, IDRETRY}, {"キャンセル", QMessageBox::RejectRole, IDCANCEL}};
            break;
        default: choices = {{"OK", QMessageBox::AcceptRole, IDOK}}; break;
    }
    std::vector<QPushButton*> buttons;
    for (const Choice& c : choices) buttons.push_back(box.addButton(QString::fromUtf8(c.label), c.role));
    const std::size_t def = std::min<std::size_t>((flags >> 8) & 0xF, buttons.size() - 1);
    box.setDefaultButton(buttons[def]);
    box.setEscapeButton(buttons[def]);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == clicked) return choices[i].id;
    return choices[def].id;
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
