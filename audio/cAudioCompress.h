// WMA compression for uploads and decompression of downloads into the default
// audio format, padding downloaded intro and extro parts with the silence clip
// so the cached file keeps the cart's timeline. Failures leave no output file.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class cAudioFormat;
class cJorAudioFile;
class cJorAudioProcessor;
class cJorFormatConverter;

// Parts of a cart that a cached file holds.
enum enAudioPart : int32_t {
    apIntro = 1,
    apExtro = 4,
    apWhole = -1,
};

class cAudioCompress : public QObject {
    Q_OBJECT
public:
    explicit cAudioCompress(QObject* parent = nullptr);
    ~cAudioCompress() override;

    QString NoAudioClip;
    QString WMAPrxFile;
    bool Normalise = false;
    float NormalisePercent = 0;

    bool CompressFile(const QString& strSrcFilename, const QString& strDstFilename, int32_t iProfileNum,
                      bool bWriteParts, double dIntro, double dExtro);
    bool DeCompressFile(const QString& strSrcFilename, const QString& strDstFilename, int32_t eFileAudioPart,
                        double dRequiredLength);
    void PadStart(const QString& strFileName, double dRequiredLength);
    void PadEnd(const QString& strFileName, double dRequiredLength);

    // "<name>_intro.<ext>" and "<name>_extro.<ext>" beside the destination.
    static QString IntroFileName(const QString& Destination);
    static QString ExtroFileName(const QString& Destination);

    // Where DeCompressFile takes the program's default audio format from (the
    // audio settings install theirs); without one, 16-bit PCM WAV, 44100 Hz, stereo.
    using DefaultFormatSource = std::function<std::shared_ptr<cAudioFormat>()>;
    static void setDefaultAudioFormatSource(DefaultFormatSource source);

signals:
    void CompressStarted();
    void CompressProgress(int32_t Percent, bool& Cancel);
    void CompressFinished();
    void DeCompressStarted();
    void DeCompressProgress(int32_t Percent, bool& Cancel);
    void DeCompressFinished();

private:
    bool PadWithSilenceClip(cJorAudioFile* Target, double Seconds, int32_t ProgressStart,
                            int32_t ProgressSpan);

    std::unique_ptr<cJorFormatConverter> mConverter;
    std::unique_ptr<cJorAudioProcessor> mProcessor;
};
