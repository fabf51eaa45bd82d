// The callback through which a cart chooser hands its choice back to whoever
// asked for it.
#pragma once

#include <QString>

#include <cstdint>

class IAudioCallback {
public:
    virtual ~IAudioCallback() = default;
    virtual void Callback(int32_t CallbackType, const QString& HDReference, const QString& Text1,
                          const QString& Text2, bool Flag) = 0;
};
