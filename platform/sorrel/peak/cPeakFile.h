// Peak (waveform) files: ScanAudioFile reads an audio file once and writes the
// min/max of each channel per slice of frames to the file's .ppk beside it, in
// the PeakFiles folder. The format is ours and versioned (see tyPeakFileHeader).
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

// The .ppk file, little-endian: the header, then PeakCount slices of Channels
// (min, max) pairs of 16-bit samples.
struct tyPeakFileHeader {
    char Magic[4]; // "KZPK"
    uint32_t Version;
    uint32_t SampleRate;
    uint32_t Channels;
    uint32_t FramesPerPeak;
    uint32_t Reserved;
    uint64_t TotalFrames;
    uint64_t PeakCount;
};

struct tyPeakData {
    uint32_t SampleRate = 0;
    uint32_t Channels = 0;
    uint32_t FramesPerPeak = 0;
    uint64_t TotalFrames = 0;
    // PeakCount × Channels × {min, max}
    std::vector<int16_t> MinMax;
    uint64_t PeakCount() const { return Channels ? MinMax.size() / (2 * Channels) : 0; }
};

class cPeakFile : public QObject {
    Q_OBJECT
public:
    static constexpr uint32_t kVersion = 1;

    explicit cPeakFile(QObject* parent = nullptr);

    // Writes the peak file of AudioFile. On return FramesPerPeak, PeakCount and
    // LengthMs describe what was written. False when the audio cannot be read, the
    // peak file cannot be written, or the scan was cancelled; no partial file stays.
    bool ScanAudioFile(const QString& AudioFile, int32_t& FramesPerPeak, int32_t& PeakCount,
                       int32_t& LengthMs);
    // Stops a running scan (from a progress handler or another thread).
    void CancelScan();
    // The audio file of the running scan, or of the last one.
    QString FileName() const { return mFileName; }

    // <folder of AudioFile>/PeakFiles/<title of AudioFile>.ppk
    static QString PeakFileName(const QString& AudioFile);
    static bool ReadPeakFile(const QString& PeakFile, tyPeakData& Data);

signals:
    void ScanAudioStart();
    void ScanAudioProgress(int32_t PercentComplete);
    void ScanAudioEnd();

private:
    std::atomic<bool> mCancel{false};
    QString mFileName;
};
