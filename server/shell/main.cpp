// brindlev1: the instrument server. Started by the display program with
// PORT,CLOCK,PROTOCOL and options; see --help.

#include "link/link_key.h"
#include "server/port/port_io.h"
#include "server/shell/command_line.h"
#include "server/shell/frm_vna.h"
#include "server/shell/server_shell.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A connected socket pair. The signal handler writes to end 1, and the event loop reads end 0.
// Both stay -1 when CatchSignals could not create it.
int signalPipe[2] = {-1, -1};

// Only a write(), which may be called inside a signal handler. Ending the server happens later, in
// the event loop, where the notifier sees the byte.
void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

// SIGTERM, SIGINT and SIGHUP end the server like closing its window.
void CatchSignals(shell::ServerShell& shell) {
    // If the pair cannot be made, no handler is installed, and these signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &shell);
    QObject::connect(notifier, &QSocketNotifier::activated, &shell, [&shell] {
        char c;
        // One byte is read per activation. A second signal calls Form_Unload again, and EndProgram
        // returns at once because the shell is already ending.
        [[maybe_unused]] const auto n = ::read(signalPipe[0], &c, 1);
        shell.Form_Unload();
    });
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // With SA_RESTART, system calls that a signal interrupts are restarted instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &sa, nullptr);
}

// Any one of the three variables being set counts as a display. This only decides whether to try a
// window.
bool HaveDisplay() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Without a window the server prints nothing but errors.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "brindlev1: %s\n", qPrintable(text));
}

// The text always goes to stderr. With a window, a modal box also shows it before the caller
// returns its exit code.
void Fail(bool windowed, const QString& text) {
    std::fprintf(stderr, "brindlev1: %s\n", qPrintable(text));
    if (windowed)
        QMessageBox::critical(nullptr, QStringLiteral("BrindleV1"), text);
}

} // namespace

// Exit codes: 0 for help or a written key, 2 for an unusable command line, and 1 when the key, the
// port or the start of the link fails. Otherwise the code comes from the event loop, or is
// kExitCannotWrite when the trace fails at the end.
int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    shell::ServerOptions options = shell::ParseOptions(arguments);
    if (options.help) {
        QCoreApplication app(argc, argv);
        std::fputs(qPrintable(shell::UsageText()), stdout);
        return 0;
    }
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "brindlev1: %s\nTry 'brindlev1 --help'.\n", qPrintable(options.error));
        return 2;
    }
    if (!options.makeKey.isEmpty()) {
        QCoreApplication app(argc, argv);
        QString error;
        if (!lnk::MakeKeyFile(options.makeKey, &error)) {
            std::fprintf(stderr, "brindlev1: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("brindlev1: wrote the link key %s (mode 0600); copy it to the display "
                    "program's machine, readable by its user only\n",
                    qPrintable(options.makeKey));
        return 0;
    }
    const bool windowed = !options.noWindow && HaveDisplay();
    // The shell receives the effective choice, so a missing display acts as if --no-window had
    // been given.
    options.noWindow = !windowed;
    if (!windowed)
        qInstallMessageHandler(QuietMessages);

    std::vector<char*> qtArgv = shell::ArgumentsForQt(argc, argv); // lives as long as the application
    // The trailing null entry from ArgumentsForQt is not counted.
    int qtArgc = int(qtArgv.size()) - 1;
    std::unique_ptr<QCoreApplication> app;
    if (windowed)
        app = std::make_unique<QApplication>(qtArgc, qtArgv.data());
    else
        app = std::make_unique<QCoreApplication>(qtArgc, qtArgv.data());
    QCoreApplication::setApplicationName(QStringLiteral("BrindleV1"));

    port::OpenedPort opened = port::OpenPort(options.port);
    if (!opened.ok()) {
        Fail(windowed, QString::fromStdString(opened.error));
        return 1;
    }
    // Copied here because options is moved into the shell on the next line.
    const bool showNormal = options.showNormal;
    shell::ServerShell shell(std::move(opened.io), std::move(options));
    QObject::connect(&shell, &shell::ServerShell::Ended, app.get(),
                     [](int code) { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    QObject::connect(&shell, &shell::ServerShell::Problem, app.get(), [windowed](const QString& t) {
        std::fprintf(stderr, "brindlev1: %s\n", qPrintable(t));
        if (windowed) {
            auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("BrindleV1"), t);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->show(); // not modal: the loop goes on
        }
    });
    // Installed once the shell exists, because the notifier is parented to it and calls its
    // Form_Unload.
    CatchSignals(shell);

    std::unique_ptr<shell::frmVNA> window;
    if (windowed) {
        window = std::make_unique<shell::frmVNA>(shell);
        if (showNormal) {
            window->show();
        } else {
            window->showMinimized();
            // A desktop without a window manager cannot minimise: the window
            // would cover the display program at full size. It stays out of
            // the way then, until ShowState asks for it.
            QTimer::singleShot(1000, window.get(), [w = window.get()] {
                if (w->isMinimized() && w->windowHandle() && w->windowHandle()->isExposed())
                    w->hide();
            });
        }
        // Show asks for a normal, raised and active window, undoing both the minimised and the
        // hidden state.
        QObject::connect(&shell, &shell::ServerShell::ShowState, window.get(), [w = window.get()](bool show) {
            if (!show) {
                w->hide();
                return;
            }
            w->showNormal();
            w->raise();
            w->activateWindow();
        });
    }
    QString error;
    // Called after every connection is in place, so that Problem, Ended and ShowState emitted
    // during the start reach the handlers above.
    if (!shell.Form_Load(&error)) {
        Fail(windowed, error);
        return 1;
    }
    int code = app->exec();
    // The window goes before the port trace is finished and before the shell is destroyed.
    window.reset();
    // The last of the port trace goes out now: a failure still fails the run.
    if (const std::string e = shell.io().Finish(); !e.empty() && code != shell.kExitCannotWrite) {
        std::fprintf(stderr, "brindlev1: %s\n", e.c_str());
        code = shell.kExitCannotWrite;
    }
    return code;
}
