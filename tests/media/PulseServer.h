#pragma once

// A private PulseAudio server with a null sink, started and ended by the test: the sound
// server a desktop player talks to, which the test can take away and bring back. The
// test program's own environment points libpulse (and so SDL's pulseaudio driver) at it.
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

namespace mediatest {

class PulseServer {
public:
    static constexpr int kDeadlineMs = 20000;
    static constexpr const char* kSink = "melodeck_test";

    PulseServer() {
        QFile config(dir_.filePath("client.conf"));
        if (config.open(QIODevice::WriteOnly)) {
            // A client must never start a server of its own behind the test's back.
            config.write("autospawn = no\n");
        }
    }
    ~PulseServer() { stop(); }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Where clients find this server; set before the first client connects.
    void useForThisProcess() const {
        const auto client = clientEnvironment();
        for (auto it = client.cbegin(); it != client.cend(); ++it) {
            qputenv(it.key().toLocal8Bit(), it.value().toLocal8Bit());
        }
    }

    // Starts the server and waits until it answers; the error text when it does not.
    QString start() {
        stop();
        server_ = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.insert("HOME", dir_.path());
        env.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", dir_.path());
        // No bus: the server would otherwise look for one, or have one started.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_.filePath("no-bus"));
        const auto client = clientEnvironment();
        for (auto it = client.cbegin(); it != client.cend(); ++it) {
            env.insert(it.key(), it.value());
        }
        server_->setProcessEnvironment(env);
        server_->setProcessChannelMode(QProcess::MergedChannels);
        server_->start("pulseaudio",
                       {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                        "--disable-shm=yes", "--log-target=stderr", "-L",
                        QStringLiteral("module-null-sink sink_name=%1").arg(kSink), "-L",
                        "module-native-protocol-unix auth-anonymous=1 socket=" + socketPath()});
        if (!server_->waitForStarted(kDeadlineMs)) {
            return "pulseaudio does not start: " + server_->errorString();
        }
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < kDeadlineMs) {
            if (server_->state() != QProcess::Running) {
                return "pulseaudio ended: " + QString::fromLocal8Bit(server_->readAll());
            }
            if (pactl({"info"})) {
                return {};
            }
            QTest::qWait(50);
        }
        return "pulseaudio does not answer: " + QString::fromLocal8Bit(server_->readAll());
    }

    // Ends the server at once, as a crash would (SIGKILL, by the process's own id).
    void kill() {
        if (server_) {
            server_->kill();
            server_->waitForFinished(kDeadlineMs);
            server_.reset();
        }
    }
    void stop() { kill(); }
    bool isRunning() const { return server_ && server_->state() == QProcess::Running; }

    // pactl's output, or nothing when it fails.
    std::optional<QString> pactl(const QStringList& args) const {
        QProcess p;
        p.setProcessEnvironment(processEnvironment());
        p.start("pactl", args);
        if (!p.waitForFinished(kDeadlineMs) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0) {
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished();
            }
            return std::nullopt;
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The streams playing into the server: for each, "Corked" and its properties.
    QList<QMap<QString, QString>> sinkInputs() const {
        QList<QMap<QString, QString>> inputs;
        const auto text = pactl({"list", "sink-inputs"});
        if (!text) {
            return inputs;
        }
        for (const QString& raw : text->split('\n')) {
            const QString line = raw.trimmed();
            if (line.startsWith("Sink Input #")) {
                inputs.append(QMap<QString, QString>{});
            } else if (!inputs.isEmpty() && line.startsWith("Corked:")) {
                inputs.last().insert("Corked", line.mid(7).trimmed());
            } else if (!inputs.isEmpty() && line.contains(" = \"") && line.endsWith('"')) {
                const qsizetype eq = line.indexOf(" = \"");
                inputs.last().insert(line.left(eq), line.mid(eq + 4).chopped(1));
            }
        }
        return inputs;
    }

    // Records the null sink's monitor for a while: true once a stretch of it is not silent.
    bool monitorHasSound(int timeoutMs = kDeadlineMs) const {
        QProcess rec;
        rec.setProcessEnvironment(processEnvironment());
        rec.start("parec", {"-d", QStringLiteral("%1.monitor").arg(kSink), "--raw",
                            "--format=s16le", "--rate=44100", "--channels=2"});
        if (!rec.waitForStarted(kDeadlineMs)) {
            qWarning() << "parec does not start:" << rec.errorString();
            return false;
        }
        bool sound = false;
        QElapsedTimer timer;
        timer.start();
        while (!sound && timer.elapsed() < timeoutMs && rec.state() == QProcess::Running) {
            rec.waitForReadyRead(200);
            const QByteArray bytes = rec.readAllStandardOutput();
            const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
            int loud = 0;
            for (qsizetype k = 0; k < bytes.size() / 2; ++k) {
                loud += std::abs(samples[k]) > 1000;
            }
            sound = loud > 1000;  // some hundredths of a second of a clear signal
        }
        if (!sound && rec.state() != QProcess::Running) {
            qWarning() << "parec:" << rec.readAllStandardError();
        }
        rec.kill();
        rec.waitForFinished();
        return sound;
    }

    // Records the null sink's monitor from start() on, as a listener hears the sink: 16-bit
    // stereo at 44.1 kHz, read as it comes while the test's event loop runs.
    class Recording {
    public:
        explicit Recording(const PulseServer& server) : server_(server) {}
        ~Recording() { stop(); }
        bool start() {
            rec_.setProcessEnvironment(server_.processEnvironment());
            QObject::connect(&rec_, &QProcess::readyReadStandardOutput,
                             [this] { bytes_ += rec_.readAllStandardOutput(); });
            rec_.start("parec",
                       {"-d", QStringLiteral("%1.monitor").arg(kSink), "--raw", "--format=s16le",
                        "--rate=44100", "--channels=2", "--latency-msec=10"});
            if (!rec_.waitForStarted(kDeadlineMs)) {
                qWarning() << "parec does not start:" << rec_.errorString();
                return false;
            }
            return true;
        }
        void stop() {
            if (rec_.state() != QProcess::NotRunning) {
                rec_.kill();
                rec_.waitForFinished();
            }
        }
        // Frames recorded so far.
        qsizetype frames() const { return bytes_.size() / 4; }
        qint16 at(qsizetype frame, int channel) const {
            return reinterpret_cast<const qint16*>(bytes_.constData())[frame * 2 + channel];
        }
        // The largest magnitude over [from, from + count).
        int peak(qsizetype from, qsizetype count) const {
            int peak = 0;
            for (qsizetype f = std::max<qsizetype>(from, 0); f < from + count && f < frames();
                 ++f) {
                peak = std::max({peak, std::abs(int(at(f, 0))), std::abs(int(at(f, 1)))});
            }
            return peak;
        }
        // The largest step between two neighbouring samples over [from, from + count).
        int largestStep(qsizetype from, qsizetype count) const {
            int step = 0;
            for (qsizetype f = std::max<qsizetype>(from, 1); f < from + count && f < frames();
                 ++f) {
                for (int c = 0; c < 2; ++c) {
                    step = std::max(step, std::abs(int(at(f, c)) - int(at(f - 1, c))));
                }
            }
            return step;
        }
        // Waits until `frames` frames are recorded.
        bool waitForFrames(qsizetype count) {
            QElapsedTimer timer;
            timer.start();
            while (frames() < count && timer.elapsed() < kDeadlineMs) {
                QTest::qWait(10);
            }
            return frames() >= count;
        }

    private:
        const PulseServer& server_;
        QProcess rec_;
        QByteArray bytes_;
    };

private:
    QString socketPath() const { return dir_.filePath("native"); }
    QMap<QString, QString> clientEnvironment() const {
        return {{"PULSE_SERVER", "unix:" + socketPath()},
                {"PULSE_CLIENTCONFIG", dir_.filePath("client.conf")},
                {"PULSE_COOKIE", dir_.filePath("cookie")},
                {"PULSE_RUNTIME_PATH", dir_.filePath("pulse")}};
    }
    QProcessEnvironment processEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const auto client = clientEnvironment();
        for (auto it = client.cbegin(); it != client.cend(); ++it) {
            env.insert(it.key(), it.value());
        }
        return env;
    }

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> server_;
};

}  // namespace mediatest
