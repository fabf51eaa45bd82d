// The audio file copier: copies a source into a new destination of a chosen
// format, trimmed, normalised (by peak or loudness), auto-topped and converted,
// optionally with its tags; joins sources with a mixed overlap; finds extros.
// A failed copy leaves no destination file behind.
#pragma once

#include "platform/jor/JorTypes.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class cAudioFormat;
class cJorAudioFile;
class cJorWMACoder;
class cJorAudioProcessor;
class cJorFormatConverter;

class cCopyAudioFileJor : public QObject {
    Q_OBJECT
public:
    enum enCopyAudioError : int32_t {
        caeNone = 0,
        caeSourceInvalid = -1,
        caeDestinationInvalid = -2,
        caeSampleRateInvalid = -3,
        caeChannelsInvalid = -4,
        caeSourceNotOpened = -5,
        caeStartPositionInvalid = -6,
        caeEndPositionInvalid = -7,
        caeStartAfterEnd = -8,
        caeCodecNotLoaded = -9,
        caeDestinationNotCreated = -10,
        caeNoDestinationFormat = -11,
        caeDestinationFormatType = -12,
        caeRetainAmountInvalid = -13,
        caeCancelled = -14,
        caeOldDestinationNotDeleted = -15,
        caeNoAudio = -16,
    };

    explicit cCopyAudioFileJor(QObject* parent = nullptr);
    ~cCopyAudioFileJor() override;

    int32_t CreateDestinationFile(const QString& DestFileName,
                                  const std::shared_ptr<cAudioFormat>& clsDestinationFormat,
                                  int32_t DestFileAttributes, bool SilentMode);
    int32_t AddFile(const QString& SourceFile, float& StartTime, float& EndTime, float RetainLastSecs);
    void FinishDestAudioFile();
    void AbandonDestAudioFile();
    int32_t CopyAudioFile(const QString& SourceFile, const QString& DestFile,
                          std::shared_ptr<cAudioFormat>& clsDestinationFormat, float& StartTime,
                          float& EndTime, bool CopyTags, int32_t& DestFileAttributes, bool& SilentMode);
    int32_t AutoFindExtro(const QString& Filename, float ExtroThresholdPerc, float& RetExtroPosition,
                          bool& Cancelled);
    QString GetLastErrorDescription() const;
    static QString ErrorDescription(int32_t Code);

    QString SourceFilename() const { return mSourceFilename; }
    QString DestFileName() const { return mDestFileName; }
    QString CopyDescription() const { return mCopyDescription; }
    void setCopyDescription(const QString& v) { mCopyDescription = v; }
    bool Normalise() const { return mNormalise; }
    void setNormalise(bool v) { mNormalise = v; }
    float NormalisePercentage() const { return mNormalisePercentage; }
    void setNormalisePercentage(float v);
    float CurrentItemScaleFactor() const { return mCurrentItemScaleFactor; }
    float CurrentItemMaxPercentage() const { return mCurrentItemMaxPercentage; }
    int16_t CurrentItemPeakValue() const { return mCurrentItemPeakValue; }
    bool AutoTop() const { return mAutoTop; }
    void setAutoTop(bool v) { mAutoTop = v; }
    float AutoTopThreshold() const { return mAutoTopThreshold; }
    void setAutoTopThreshold(float v);
    float MixVolume() const { return mMixVolume; }
    void setMixVolume(float v);
    int32_t LastErrorCode() const { return mLastErrorCode; }
    float DestinationDuration() const;
    int32_t NormalisationMode() const { return mNormalisationMode; }
    void setNormalisationMode(int32_t v) { mNormalisationMode = v; }
    // A pre-conversion whose progress stands still this long fails; tests shorten it.
    void setConversionStallLimitMs(int32_t v) { mConversionStallLimitMs = v; }

signals:
    void ScanAudioStart(bool& Cancel);
    void ScanAudioProgress(int16_t PercentComplete, bool& Cancel);
    void ScanAudioEnd();
    void AddAudioStart(bool& Cancel);
    void AddAudioProgress(int16_t PercentComplete, bool& Cancel);
    void AddAudioEnd();

private:
    struct tyAudioFileHandle {
        std::unique_ptr<cJorAudioFile> AudioFile;
        std::unique_ptr<cJorWMACoder> WMACoder;
        std::shared_ptr<cAudioFormat> Format;
        float Duration = 0;
        int64_t FrameCount = 0;
        tyAudioFileHandle();
        ~tyAudioFileHandle();
        bool hasWriter() const { return AudioFile || WMACoder; }
    };

    int32_t PrepareDestinationFile(const QString& FileName, const std::shared_ptr<cAudioFormat>& Format,
                                   tyAudioFileHandle& Handle, int32_t Attributes, bool Silent);
    int32_t CreateDestinationWriter(const QString& FileName, tyAudioFileHandle& Handle, int32_t Attributes,
                                    bool Silent);
    int32_t OpenSourceFile(const QString& FileName, tyAudioFileHandle& Handle);
    bool CloseAudioFile(tyAudioFileHandle& Handle);
    QString PreConvertToWav(const QString& SourceFile, const cAudioFormat* DestinationFormat,
                            bool SilentMode);
    static bool IsValidSampleRate(int32_t Rate);
    static bool IsValidChannels(int32_t Channels);
    int32_t CopyFromSource(tyAudioFileHandle& Source, float& StartTime, float& EndTime, float RetainLastSecs,
                           bool& Cancel);
    // The normalising pre-scan; false when cancelled.
    bool PreScan(tyAudioFileHandle& Source, int64_t StartFrame, int64_t Count, bool& Cancel);
    bool writeDestination(const JorSamples& Block);

    QString mSourceFilename;
    QString mDestFileName;
    QString mCopyDescription;
    bool mAutoTop = false;
    float mAutoTopThreshold = 0;
    bool mNormalise = false;
    float mNormalisePercentage = 0;
    float mMixVolume = 75.0f;
    float mCurrentItemMaxPercentage = 0;
    float mCurrentItemScaleFactor = 0;
    int16_t mCurrentItemPeakValue = 0;
    JorSamples mPendingTail;
    int64_t mPendingTailFrames = 0;
    tyAudioFileHandle mDestination;
    std::unique_ptr<cJorAudioProcessor> mProcessor;
    std::unique_ptr<cJorFormatConverter> mConverter;
    int32_t mNormalisationMode = 0;
    int32_t mLastErrorCode = 0;
    int32_t mConversionStallLimitMs = 30000;
};
