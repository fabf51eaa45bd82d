// One item line of the log list: its box and colours, its texts, and its
// icons and markers, each piece placed by the element painter.
#include "logview/frmLogDisplay.h"

#include "controls/render/cGraphicsRenderer.h"
#include "logview/LogElementPainter.h"
#include "logview/LogLineRules.h"
#include "logview/frmLogDisplayPrivate.h"
#include "platform/os/VbNumbers.h"
#include "platform/sorrel/IPlaySysLog.h"
#include "platform/sorrel/cHDItem.h"
#include "platform/sorrel/cLogItem.h"
#include "platform/sorrel/cStationSettings.h"
#include "platform/sorrel/players/cAudioSettings.h"
#include "station/PlaySysGlobals.h"

#include <QPainter>

#include <algorithm>

using namespace LogDisplayPrivate;

// Draws one entry into the box that mLines already holds for LineIndex, so its edges and the
// column templates must be set before. LogLineRules::ComputeLine supplies texts and colours,
// LogElementPainter places them. Pieces at the right come before the titles, because a title ends
// where they begin.
void frmLogDisplay::DrawLogItemLine(int LineIndex, const std::shared_ptr<cLogItem>& Source)
{
    const std::shared_ptr<IPlaySysLog> log = gPlaySysLog;
    if (!Source || !log || LineIndex < 1 || LineIndex > kMaxLogLines)
        return;
    std::shared_ptr<cStationSettings> st = log->Settings();
    // Default settings stand in for missing ones, so the rules below always get a valid pointer.
    if (!st)
        st = std::make_shared<cStationSettings>();
    // Outside a pass the line is drawn straight onto the picture shown.
    QPainter* p = mLogPainter;
    std::unique_ptr<QPainter> own;
    // Clears mLogPainter on leaving if this call set it. It is declared after own and so destroyed
    // before it, which means the member does not point to a dead painter.
    struct Release {
        QPainter*& painter;
        bool owned;
        ~Release()
        {
            if (owned)
                painter = nullptr;
        }
    } release{mLogPainter, p == nullptr};
    if (!p) {
        own = std::make_unique<QPainter>(&picLog->Image());
        own->setRenderHint(QPainter::TextAntialiasing);
        p = mLogPainter = own.get();
    }
    tyLogDisplayLine& line = mLines[static_cast<size_t>(LineIndex - 1)];
    line.Reference = Source->Reference;
    line.ItemType = Source->ItemType;
    line.ItemFlags = Source->ItemFlags;
    line.PlayingLocation = Source->IsPlaying ? 1 : 0;
    const int lineTop = line.Top;
    const int lineHeight = line.Bottom - line.Top;
    const bool highlight = LineIndex == HighlightLine;
    const bool compact = LogDisplayMode == 1;
    const int sw = picLog->ScaleWidth();
    const int sh = picLog->ScaleHeight();

    cLogItem item = *Source; // the rules may put cart titles on it
    LogLineRules::tyLineContext cx;
    cx.Settings = st.get();
    cx.Highlight = highlight;
    cx.DisplayEditedLengths = mbDisplayEditedLengths;
    cx.DisplayHDRefs = mbDisplayHDRefs;
    cx.NarrowEnding = mcolEnding.Narrow;
    cx.SegueDisplayMode = mlSegueDisplayMode;
    cx.UseDashboard = mbUseDashboard;
    // Two plain greys take the place of the renderer's colours when there is none.
    cx.RendererMain = clsRenderer ? clsRenderer->MainColour() : 0x808080;
    cx.RendererInner = clsRenderer ? clsRenderer->InnerColour() : 0xC0C0C0;
    cx.ItemColour = [log](int32_t type) { return log->GetLogItemColour(type); };
    cx.DayOfReference = [log](double ref) { return log->GetDateFromReference(ref); };
    // AudioSettings is a callback that may be unset or return nothing; the context then keeps its
    // default levels.
    if (const std::shared_ptr<cAudioSettings> audio = AudioSettings ? AudioSettings() : nullptr) {
        cx.PlayerVolume = audio->PlayerVolume;
        cx.FadeEndLevel = audio->FadeEndLevel;
    }
    const LogLineRules::tyLineTexts t = LogLineRules::ComputeLine(item, cx);

    // The hour strip closes the previous hour at an hour start.
    if (Source->ItemType == itHourStart) {
        // mHS is the hour start met last, 0 for none. For a new one at 200 the old segment ends at
        // 198 and the next begins at 200. Drawing the same hour start again moves the edges but
        // paints no segment.
        if (mHS != 0) {
            mStripBottom = lineTop - 2;
            if (mHS != Source->Reference)
                paintStripSegment();
            mStripTop = mStripBottom + 2;
        }
        // Set only after the segment is painted, since until then these fields describe the hour
        // being closed.
        mHS = Source->Reference;
        mHourMode = static_cast<int32_t>(kzos::roundHalfEven(Source->Information(1)));
        mHourAF = Source->HourAutoFade();
    }

    // The line's box.
    tyRect rect = toRect(line.Left, line.Top, line.Right, line.Bottom);
    if (!compact && clsRenderer)
        clsRenderer->DrawOuterBox(p, rect, clsRenderer->MainColour());
    // The normal box leaves 40 pixels on each side for icons. Compact mode uses only the top and
    // bottom of this rectangle and fills the full width of the picture.
    const tyRect innerRect = compact ? toRect(line.Left + 3, line.Top, line.Right - 3, line.Bottom - 1)
                                     : toRect(line.Left + 40, line.Top + 3, line.Right - 40, line.Bottom - 3);
    if (compact)
        p->fillRect(QRect(0, innerRect.Top, sw, innerRect.Bottom - innerRect.Top), colour(t.FillColour));
    else if (clsRenderer)
        clsRenderer->DrawLargeInnerBox(p, innerRect, t.FillColour);

    // The elements are members used again for line after line, so images and strikethrough are
    // reset here or they would carry over from the last entry.
    auto element = [](tyLogDisplayElement& e, const tyLogColumn& c, const QString& text, uint32_t fore) {
        e.setLayout(c);
        e.Text = text;
        e.ListImage = QImage();
        e.Picture = QImage();
        e.ForeColor = fore;
        e.Strikethrough = false;
    };
    // Measures with the font the painter has at the time of the call, so setPictureFont must come
    // before the first draw.
    auto draw = [&](tyLogDisplayElement& e, bool layoutWhenEmpty = false) {
        const QFontMetrics metrics(p->font(), &picLog->Image());
        LogElementPainter::DrawLogElement(p, metrics, sw, sh, e, lineTop, lineHeight, layoutWhenEmpty);
    };

    element(mText[0], mcolText[0], t.Text1, t.TextColour);
    element(mText[1], mcolText[1], t.Text2, t.TextColour);
    element(mCartNumber, mcolCartNumber, t.CartNumber, t.TextColour);
    if (highlight)
        mHighlightItem = Source;

    // Every text of the line in the line's font: the highlight font on the
    // highlighted line, slanted for an entry marked italic.
    QFont font = highlight ? mfntLogHighlightItem : mfntLogItem;
    if (Source->ItemFlags & flItalic)
        font.setItalic(true);
    setPictureFont(font);
    if (t.ShowCartNumber)
        draw(mCartNumber);
    element(mStartTime, mcolStartTime, t.StartTime, t.TextColour);
    draw(mStartTime);

    element(mLengthEl, mcolLength, t.Length, t.LengthColour);
    element(mUnedited, mcolUneditedLength, t.Unedited, t.LengthColour);
    mUnedited.Strikethrough = true;
    element(mIntro, mcolIntro, t.Intro, t.LengthColour);
    element(mEnding, mcolEnding, t.Ending, t.LengthColour);
    // The warning image shows only where no ending text takes the column.
    if (t.Ending.isEmpty() && t.EndingWarning)
        mEnding.ListImage = imgList32.Image(QStringLiteral("exclamation"));
    // The ending keeps to its column, 5 pixels left of the status icons: a text
    // too wide for it there (the highlight font's) takes its short form, cut if
    // need be.
    const int endingRoom = mcolEnding.Right - mcolStatusIcon.Right - mcolStatusIcon.Width - 5;
    // With icons 32 wide the normal layout leaves 125 - 8 - 32 - 5 = 80 pixels, and a narrow one
    // 83 - 8 - 32 - 5 = 38. With no room left the text keeps the template's width.
    if (!mEnding.Text.isEmpty() && endingRoom > 0) {
        mEnding.Width = endingRoom;
        if (QFontMetrics(p->font(), &picLog->Image()).horizontalAdvance(mEnding.Text) > endingRoom)
            mEnding.Text = t.EndingShort;
    }
    if (t.ShowLength)
        draw(mLengthEl);
    if (mbDisplayEditedLengths)
        draw(mUnedited);
    if (t.ShowLength) {
        draw(mEnding);
        draw(mIntro);
    }
    // The titles stop at the leftmost length text: the unedited length where it is shown, else the
    // length.
    const int x1 =
        (!mUnedited.Text.isEmpty() && mbDisplayEditedLengths) ? mUnedited.DrawnLeft : mLengthEl.DrawnLeft;
    // Right is measured from the right edge. With sw 800 and x1 650 it becomes 155, so the title
    // ends at 645, 5 pixels before the length. Where nothing was drawn the template's margin
    // stays.
    mText[0].Right = x1 > 0 ? sw - x1 + 5 : mText[0].Right;
    mText[1].Right = mIntro.DrawnLeft > 0 ? sw - mIntro.DrawnLeft + 5 : mText[1].Right;
    // Placed even when empty, because the marker of a playing entry further down takes its height
    // from mText[0].DrawnTop.
    draw(mText[0], true);
    draw(mText[1], true);
    // Puts the plain item font back, so that a highlight or italic font does not leak into what is
    // drawn next.
    setPictureFont(mfntLogItem);

    // Icons and markers.
    auto icon = [&](tyLogDisplayElement& e, const tyLogColumn& c, const QImage& image) {
        e.setLayout(c);
        e.Text.clear();
        e.Picture = QImage();
        e.ListImage = image;
        draw(e);
    };
    const auto& cart = Source->HDItem;
    // Hour markers carry no notes icon. For other entries the notes may come from the entry itself
    // or from its cart.
    if (Source->ItemType != itHourStart && Source->ItemType != itHourEnd) {
        const bool hasNotes =
            !Source->StudioNotes.isEmpty() ||
            (cart && (!cart->ExtraNotes.isEmpty() || !cart->DABNotes.isEmpty() || !cart->WebNotes.isEmpty()));
        icon(melInfoIcon, mcolInfoIcon,
             imgList16.Image(hasNotes ? QStringLiteral("info") : QStringLiteral("infodis")));
    }
    if (cart && cart->HookLength(1) > 0) {
        // A local element will do for the hook and the loop, since their drawn position is not
        // needed afterwards.
        tyLogDisplayElement hook;
        icon(hook, mcolHookIcon, imgList16.Image(QStringLiteral("hook")));
    }
    if (cart && cart->LoopLength > 0) {
        tyLogDisplayElement loop;
        icon(loop, mcolLoopIcon, imgList16.Image(QStringLiteral("loop")));
    }
    QString typeKey = LogLineRules::IconReference(t.DrawType, st.get());
    // The command text of the entry settles which social icon replaces this general key.
    if (typeKey == QLatin1String("twitter"))
        typeKey = LogLineRules::SocialIconKey(Source->CommandText);
    if (!typeKey.isEmpty()) {
        icon(melTypeIcon, mcolTypeIcon, imgList32.Image(typeKey));
        // The cross goes over the type icon and takes its position, so it can only follow the
        // icon's own drawing.
        if (Source->ItemStatus & stDeleted)
            p->drawImage(melTypeIcon.DrawnLeft, melTypeIcon.DrawnTop,
                         imgList32.Image(QStringLiteral("cross")));
    }
    if ((Source->ItemFlags & flLocked) || Source->IsPlaying) {
        // Lies in the type icon's place and is drawn later, so it covers it. The layout is set
        // again because an entry without a type icon has not set it.
        melTypeIcon.setLayout(mcolTypeIcon);
        melTypeIcon.ListImage = imgList32.Image(QStringLiteral("locked"));
        draw(melTypeIcon);
    }
    std::array<QString, 2> keys = t.StatusKeys;
    if (!keys[0].isEmpty() && t.ShowStatusIcon) {
        bool noAudio = false;
        // An entry with a cart lacks audio when the cart says so, one without a cart when its
        // unedited length is 0 or less. Auto hooks and lines that show no length are left out.
        if (Source->ItemType != itAutoHook && t.ShowLength)
            noAudio = cart ? !cart->AudioAvailable() : t.UneditedSeconds <= 0;
        // Missing audio is shown only if the second key is free, so it does not push out a status
        // set by the rules.
        if (keys[1].isEmpty() && noAudio)
            keys[1] = QStringLiteral("noaudio");
        melStatusIcon.ImageKey = keys;
        icon(melStatusIcon, mcolStatusIcon, imgList32.Image(keys[0]));
        // The second image is laid over the first at the same spot.
        if (!keys[1].isEmpty())
            p->drawImage(melStatusIcon.DrawnLeft, melStatusIcon.DrawnTop, imgList32.Image(keys[1]));
    }
    // Played on another computer: the blue marker.
    if (Source->IsPlaying && gPlaySysGeneral)
        p->drawImage(mcolText[0].Left - 37, mText[0].DrawnTop + 2,
                     imgList32.Image(QStringLiteral("playingblue")));

    // The selection the editing actions work on, framed in dots; one entry
    // alone only while a cut, copy or swap waits.
    if (mdSelectionStart > 0 && (mdSelectionStart != mdSelectionEnd || mlClipboardMode != 0) &&
        line.Reference >= std::min(mdSelectionStart, mdSelectionEnd) &&
        line.Reference <= std::max(mdSelectionStart, mdSelectionEnd)) {
        // The painter may be shared with the other lines of a pass, so the dotted pen and the
        // render hint must not outlast the frame.
        p->save();
        p->setRenderHint(QPainter::Antialiasing, false);
        p->setPen(QPen(Qt::black, 1, Qt::DotLine));
        p->setBrush(Qt::NoBrush);
        p->drawRect(
            QRect(line.Left + 1, line.Top + 1, line.Right - line.Left - 3, line.Bottom - line.Top - 3));
        p->restore();
    }
    // Only a line drawn by itself is recorded as shown and repainted here; within a pass neither
    // step happens in this method.
    if (own) {
        mShownLines[static_cast<size_t>(LineIndex - 1)] = line;
        picLog->update();
    }
}
