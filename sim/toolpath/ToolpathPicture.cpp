/*
 * Lays out the whole picture at fixed pixel positions: a title, the summary lines, the XY panel
 * with its legend, and the speed panel with its heading and alignment caption. DrawToolpath draws
 * these top to bottom onto one canvas. It records the frames the two panels used and the title and
 * summary bands, then takes the finished image. The speed unit is derived once from the
 * steps-per-unit option and is shared by the summary text, the speed heading and the speed panel.
 */
#include "ToolpathPicture.h"

#include "BitmapFont.h"
#include "NumberText.h"
#include "Palette.h"
#include "SpeedPanel.h"
#include "XyPanel.h"

namespace toolpath {

namespace {

constexpr int kMargin = 16;
constexpr int kTitleScale = 3;
constexpr int kTextScale = 2;
constexpr int kRowHeight = 20;
// The title band is exactly one line of title-scale text high.
const Rect kTitleBand{kMargin, 10, kPictureWidth - 2 * kMargin, kCapHeight* kTitleScale};
// Room for five rows of summary text: the head lines first, then the motor rows.
const Rect kSummaryBand{kMargin, 42, kPictureWidth - 2 * kMargin, 5 * kRowHeight};
const Rect kXyArea{90, 178, 770, 402};
const Rect kLegendArea{890, 188, 290, 200};
const Rect kSpeedArea{90, 645, 1090, 180};
constexpr int kCaptionTop = 870;

// Text at scale 2, or at 1 when it would not fit the width.
void FittedText(Canvas& canvas, int x, int y, const std::string& text, int width) {
    // For example, with a width of 1168, a line measuring 1200 pixels at scale 2 is drawn at scale
    // 1.
    const int scale = TextWidth(text, kTextScale) <= width ? kTextScale : 1;
    canvas.Text(x, y, text, kText, scale);
}

void DrawSummary(Canvas& canvas, const SummaryText& text) {
    const Rect& band = kSummaryBand;
    int y = band.top;
    for (const std::string& line : text.head) {
        FittedText(canvas, band.left, y, line, band.width);
        y += kRowHeight;
    }
    // Two motors a row.
    for (size_t i = 0; i < text.motors.size(); i += 2) {
        std::string row = text.motors[i];
        if (i + 1 < text.motors.size())
            row += "    " + text.motors[i + 1];
        FittedText(canvas, band.left, y, row, band.width);
        y += kRowHeight;
    }
}

void DrawXyLegend(Canvas& canvas, const PathSummary& summary, double stepsPerUnit) {
    const int x = kLegendArea.left, swatch = 36;
    int y = kLegendArea.top;
    // Each entry writes its label beside the swatch just drawn at y, centred on it vertically by
    // half the scale-2 text height. It then moves y down 28 pixels for the next swatch.
    const auto entry = [&](const std::string& text) {
        canvas.Text(x + swatch + 10, y - kCapHeight * kTextScale / 2, text, kText, kTextScale);
        y += 28;
    };
    canvas.Line(x, y, x + swatch, y, kPlanner, kPlannerPen);
    entry("planner (host)");
    canvas.Line(x, y, x + swatch, y, kBoard, kBoardPen);
    entry("board (executed)");
    canvas.Ring(x + swatch / 2.0, y, 9, 2.5, kPlannerEnd);
    entry("planner end");
    canvas.Disc(x + swatch / 2.0, y, 4.5, kBoardEnd);
    entry("board end");
    // An extra gap separates the swatches from the motor and unit lines.
    y += 10;
    canvas.Text(x, y,
                "X: m" + std::to_string(summary.motors.x) + "  Y: m" +
                    std::to_string(summary.motors.y),
                kText, kTextScale);
    // The unit text grows with the printed scale, so it is fitted to the legend width.
    const std::string unit =
        stepsPerUnit > 0 ? "units (" + NumberText(stepsPerUnit, 6) + " steps/unit)" : "steps";
    FittedText(canvas, x, y + kRowHeight, "axes in " + unit, kLegendArea.width);
}

void DrawSpeedHeading(Canvas& canvas, const SpeedUnit& unit) {
    const int y = kSpeedArea.top - 26;
    canvas.Text(kSpeedArea.left, y, "path speed (" + unit.name + ") over time (s)", kText,
                kTextScale);
    // The key starts 420 pixels left of the panel's right edge, on the heading's row. Its swatch
    // lines sit one cap height below the text top, at the middle of scale-2 text.
    const int x = kSpeedArea.Right() - 420;
    canvas.Line(x, y + kCapHeight, x + 30, y + kCapHeight, kPlanner, kSpeedPlannerPen);
    canvas.Text(x + 40, y, "planner", kText, kTextScale);
    canvas.Line(x + 180, y + kCapHeight, x + 210, y + kCapHeight, kBoard, kBoardPen);
    canvas.Text(x + 220, y, "board", kText, kTextScale);
}

} // namespace

ToolpathPicture DrawToolpath(const PlannerRecording& planner, const BoardRecord& board,
                             const PathSummary& summary, const PictureOptions& options) {
    Canvas canvas(kPictureWidth, kPictureHeight, kBackground);
    const SpeedUnit unit = SpeedUnitFor(options.stepsPerUnit);
    ToolpathPicture picture;
    picture.titleBand = kTitleBand;
    picture.summaryBand = kSummaryBand;

    // The title is cut to kMaxTitleLength bytes before it is drawn.
    canvas.Text(kTitleBand.left, kTitleBand.top, options.title.substr(0, kMaxTitleLength), kText,
                kTitleScale);
    DrawSummary(canvas, SummaryLines(summary, unit));

    canvas.Text(kXyArea.left, kXyArea.top - 26, "XY path", kText, kTextScale);
    // The XY panel takes stepsPerUnit as given, while the speed panel takes the unit derived from
    // it.
    picture.xy = DrawXyPanel(canvas, kXyArea, planner, board, summary.motors, options.stepsPerUnit);
    DrawXyLegend(canvas, summary, options.stepsPerUnit);

    DrawSpeedHeading(canvas, unit);
    picture.speed = DrawSpeedPanel(canvas, kSpeedArea, summary, unit);
    FittedText(canvas, kMargin, kCaptionTop, AlignmentCaption(summary),
               kPictureWidth - 2 * kMargin);

    picture.image = canvas.TakeImage();
    return picture;
}

} // namespace toolpath
