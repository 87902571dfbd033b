#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace platform {

class MediaEngine;

// The media player component: opens one MP3 file at a time, plays it through the audio
// device and answers for its length and tag attributes. Driven from the UI thread only;
// its two notifications arrive as queued signals on the UI thread.
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    enum PlayState { Stopped = 1, Paused = 2, Playing = 3 };

    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    // settings
    void setAutoStart(bool on);
    bool autoStart() const;
    void setEnableContextMenu(bool on);
    bool enableContextMenu() const;
    void setEnableErrorDialogs(bool on);
    bool enableErrorDialogs() const;
    void setUiMode(const QString& mode);
    QString uiMode() const;
    void setPlayCount(int count);
    int playCount() const;
    void setRate(double rate);
    double rate() const;
    void setVolume(int percent);  // clamped to 0..100
    int volume() const;

    // the open file; "" closes it
    void setUrl(const QString& path);
    QString url() const;

    // controls
    void play();
    void pause();
    void stop();
    double currentPosition() const;
    void setCurrentPosition(double seconds);
    QString currentPositionString() const;
    int playState() const;

    // current media
    double duration() const;
    QString durationString() const;
    QString getItemInfo(const QString& name) const;
    bool isReadOnlyItem(const QString& name) const;

signals:
    void PlayStateChange(int newState);
    void MediaError();

private:
    std::unique_ptr<MediaEngine> engine_;
};

}  // namespace platform
