// The progress window of a peak (waveform) scan: made when the scan starts,
// "Scanning " and the file on its task line, fed by the scan's progress and
// gone when the scan ends. The players strip shows the scan of new audio so.
#pragma once

class QWidget;
class cPeakFile;

namespace PeakScanProgress {

// Every scan Scanner runs from now on shows its own progress window, centred
// across Over (the screen without it), without taking the focus.
void Attach(cPeakFile& Scanner, QWidget* Over);

} // namespace PeakScanProgress
