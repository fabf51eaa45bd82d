// Conversion of any decodable audio file to a PCM WAV file on a worker thread,
// polled through a handle; audio length; and the peak level of a sample buffer.
#pragma once

#include <QString>

#include <cstdint>

// States reported by GetState.
enum enMarramState : int32_t {
    msIdle = 0,
    msConverting = 1,
    msFailed = 2,
    msFinished = 3,
    msFinishedShort = 4,
};

// Results of ConvertFile below 0.
enum enMarramConvertError : int32_t {
    mceNone = 0,
    mceNoConvertors = -1,
    mceInvalidConvertor = -2,
    mceInvalidChannels = -3,
    mceInvalidBitRate = -4,
    mceInvalidSampleRate = -5,
    mceInvalidFormat = -6,
    mceUnknown = -7,
    mceFileIO = -8,
};

// A handle above 0, or 0 when no convertor could be made.
int32_t CreateConvertor();
// Starts converting Source to a 16-bit PCM WAV file Destination at SampleRate and
// Channels; 0 when started. Bits must be 16.
int32_t ConvertFile(int32_t Handle, const QString& Source, const QString& Destination, int32_t Reserved,
                    int32_t SampleRate, int32_t Bits, int32_t Channels);
int32_t GetState(int32_t Handle, int32_t& State);
int32_t GetProgress(int32_t Handle, float& Percent);
// Waits up to TimeoutMs for the conversion to stop converting or for its
// progress to move off Percent, without using the processor; State is the
// state then.
int32_t WaitForChange(int32_t Handle, float Percent, int32_t TimeoutMs, int32_t& State);
// Waits for a running conversion to stop (a stopped conversion removes its file)
// and frees the handle.
int32_t CloseConvertor(int32_t Handle);

// The length of an audio file in seconds; 0 on success.
int32_t GetAudioLength(const QString& FileName, float& Seconds);

// The peak of a buffer of 16-bit samples in percent of full scale (0 .. 100).
// Value1 and Value2 are set to the frame of the peak and its channel; Bits must be
// 16 or 24 (24 is taken as 16-bit samples, the only layout callers pass).
float AudioScanBufferForMaxLevel(const int16_t* Buffer, int32_t Bytes, int32_t Channels, int32_t& Value1,
                                 int32_t& Value2, int32_t Bits);
