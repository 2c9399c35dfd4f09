/*
 * Holds the fixed layout of the view's child controls in two tables and answers questions about
 * them by id. CVelkView walks both tables to make its widgets: form controls have one rectangle
 * and a caption to be translated, created controls carry a rectangle and a caption for each
 * language. IsCaptioned splits the kinds into those that show a caption and those a page draws
 * into, and the lookups by id depend on that split, because one id stands for a control of either
 * sort.
 */
#include "pages/ViewLayout.h"

#include "platform/Language.h"

namespace {

// The form template; captions are translated through the "CVelkView" context.
// clang-format off
const FormControlDef kForm[] = {
    {1010, ControlKind::Label, QT_TRANSLATE_NOOP("CVelkView", "电压真有效值"), {20, 10, 123, 25}},
    {1011, ControlKind::Label, QT_TRANSLATE_NOOP("CVelkView", "电流真有效值"), {143, 10, 123, 25}},
    {1012, ControlKind::Label, QT_TRANSLATE_NOOP("CVelkView", "  功    率"), {271, 10, 123, 25}},
    {1013, ControlKind::Label, QT_TRANSLATE_NOOP("CVelkView", "  功率因数"), {399, 10, 123, 25}},
    {1014, ControlKind::Label, QT_TRANSLATE_NOOP("CVelkView", "   频   率"), {517, 10, 123, 25}},
    {1018, ControlKind::Label, QT_TRANSLATE_NOOP("CVelkView", "频带宽度"), {670, 10, 123, 25}},
    {1000, ControlKind::ValueBox, nullptr, {20, 35, 113, 30}},
    {1001, ControlKind::ValueBox, nullptr, {143, 35, 113, 30}},
    {1002, ControlKind::ValueBox, nullptr, {271, 35, 113, 30}},
    {1003, ControlKind::ValueBox, nullptr, {399, 35, 113, 30}},
    {1004, ControlKind::ValueBox, nullptr, {527, 35, 113, 30}},
    {1008, ControlKind::ValueBox, nullptr, {655, 35, 113, 30}},
    {1015, ControlKind::GroupBox, QT_TRANSLATE_NOOP("CVelkView", "电压和电流波形"), {10, 70, 770, 205}},
    {1005, ControlKind::DrawingArea, nullptr, {15, 100, 440, 170}},
    {1009, ControlKind::TextArea, nullptr, {460, 85, 310, 180}},
    {1016, ControlKind::Label, QT_TRANSLATE_NOOP("CVelkView", "电压频谱"), {20, 280, 150, 25}},
    {1017, ControlKind::Label, QT_TRANSLATE_NOOP("CVelkView", "电流频谱"), {410, 280, 150, 25}},
    {1006, ControlKind::DrawingArea, nullptr, {10, 305, 380, 180}},
    {1007, ControlKind::DrawingArea, nullptr, {400, 305, 380, 180}},
    {101, ControlKind::DrawingArea, nullptr, {10, 2, 440, 121}},
    {102, ControlKind::DrawingArea, nullptr, {10, 124, 440, 120}},
    {103, ControlKind::DrawingArea, nullptr, {10, 246, 440, 120}},
    {104, ControlKind::DrawingArea, nullptr, {10, 368, 440, 120}},
    {105, ControlKind::EdgedArea, nullptr, {460, 2, 320, 120}},
    {106, ControlKind::EdgedArea, nullptr, {460, 124, 320, 120}},
    {107, ControlKind::EdgedArea, nullptr, {460, 246, 320, 120}},
    {108, ControlKind::EdgedArea, nullptr, {460, 368, 320, 120}},
    {1025, ControlKind::TextArea, nullptr, {40, 10, 150, 25}},
    {1026, ControlKind::TextArea, nullptr, {180, 10, 150, 25}},
    {1027, ControlKind::TextArea, nullptr, {470, 10, 150, 25}},
    {1028, ControlKind::TextArea, nullptr, {610, 10, 150, 25}},
    {1029, ControlKind::CentredValueBox, nullptr, {20, 40, 120, 25}},
    {1030, ControlKind::CentredValueBox, nullptr, {180, 40, 120, 25}},
    {1031, ControlKind::ValueBox, nullptr, {450, 40, 120, 25}},
    {1032, ControlKind::CentredValueBox, nullptr, {610, 40, 120, 25}},
    {1024, ControlKind::DrawingArea, nullptr, {10, 70, 760, 400}},
    {1033, ControlKind::Label, QT_TRANSLATE_NOOP("CVelkView", "输入启动电压电流波形"), {10, 480, 200, 25}},
};
// clang-format on

// Made with the window; rectangles are left, top, right, bottom in view pixels.
// clang-format off
const CreatedControlDef kCreated[] = {
    {113, ControlKind::GroupBox, {20, 8, 780, 220}, {20, 8, 780, 220}, "Input Characteristics", "输入特性"},
    {115, ControlKind::ThinValueBox, {445, 55, 550, 80}, {445, 55, 550, 80}, "", ""},
    {124, ControlKind::Label, {478, 30, 583, 50}, {445, 30, 550, 50}, "Vrms", "电压有效值"},
    {117, ControlKind::ThinValueBox, {560, 55, 665, 80}, {560, 55, 665, 80}, "", ""},
    {126, ControlKind::Label, {591, 30, 665, 50}, {560, 30, 665, 50}, "   Vp", "    电压峰值"},
    {119, ControlKind::ThinValueBox, {675, 55, 778, 80}, {675, 55, 778, 80}, "", ""},
    {128, ControlKind::Label, {693, 30, 728, 50}, {665, 30, 745, 50}, "Vthd", "电压总谐波"},
    {116, ControlKind::ThinValueBox, {445, 115, 550, 140}, {445, 115, 550, 140}, "", ""},
    {125, ControlKind::Label, {478, 90, 583, 110}, {445, 90, 550, 110}, "Arms", "电流有效值"},
    {118, ControlKind::ThinValueBox, {560, 115, 665, 140}, {560, 115, 665, 140}, "", ""},
    {127, ControlKind::Label, {591, 90, 665, 110}, {560, 90, 665, 110}, "   Ap", "    电流峰值"},
    {120, ControlKind::ThinValueBox, {675, 115, 778, 140}, {675, 115, 778, 140}, "", ""},
    {129, ControlKind::Label, {693, 90, 728, 110}, {665, 90, 745, 110}, "Athd", "电流总谐波"},
    // The THD method's tags after the captions of 128 and 129, at 40 (English) or 80 (Chinese)
    // pixels from the label's left, up to the group's right edge.
    {150, ControlKind::TextArea, {733, 30, 778, 50}, {745, 30, 778, 50}, "", ""},
    {151, ControlKind::TextArea, {733, 90, 778, 110}, {745, 90, 778, 110}, "", ""},
    {121, ControlKind::ThinValueBox, {445, 175, 550, 200}, {445, 175, 550, 200}, "", ""},
    {130, ControlKind::Label, {445, 150, 550, 170}, {445, 150, 550, 170}, "        Power", "      功     率"},
    {122, ControlKind::ThinValueBox, {560, 175, 665, 200}, {560, 175, 665, 200}, "", ""},
    {131, ControlKind::Label, {591, 150, 665, 170}, {560, 150, 665, 170}, "   PF", "     功率因数"},
    {123, ControlKind::ThinValueBox, {675, 175, 778, 200}, {675, 175, 778, 200}, "", ""},
    {132, ControlKind::Label, {713, 150, 768, 170}, {675, 150, 778, 170}, "Freq", "      频     率"},
    {109, ControlKind::PlotWindow, {25, 30, 431, 215}, {25, 30, 431, 215}, "", ""},
    {114, ControlKind::GroupBox, {20, 230, 780, 485}, {20, 230, 780, 485}, "Steady State Characteristics", "稳态特性"},
    {124, ControlKind::ThinValueBox, {30, 285, 130, 315}, {30, 285, 130, 315}, "", ""},
    {133, ControlKind::Label, {55, 260, 130, 280}, {30, 260, 130, 280}, "  Vlrms", "   灯管电压"},
    {134, ControlKind::ThinValueBox, {240, 285, 340, 315}, {240, 285, 340, 315}, "", ""},
    {135, ControlKind::Label, {265, 260, 340, 280}, {240, 260, 340, 280}, "  Alrms", "   灯管电流"},
    {136, ControlKind::ThinValueBox, {135, 285, 235, 315}, {135, 285, 235, 315}, "", ""},
    {137, ControlKind::Label, {160, 260, 235, 280}, {135, 260, 235, 280}, "  Afrms", "   灯丝电流"},
    {138, ControlKind::ThinValueBox, {345, 285, 445, 315}, {345, 285, 445, 315}, "", ""},
    {139, ControlKind::Label, {369, 260, 445, 280}, {345, 260, 445, 280}, "  Akrms", "   阴极电流"},
    {140, ControlKind::ThinValueBox, {450, 285, 550, 315}, {450, 285, 550, 315}, "", ""},
    {141, ControlKind::Label, {480, 260, 550, 280}, {450, 260, 550, 280}, "  Pout", "   输出功率"},
    {142, ControlKind::ThinValueBox, {555, 285, 655, 315}, {555, 285, 655, 315}, "", ""},
    {143, ControlKind::Label, {585, 260, 655, 280}, {555, 260, 655, 280}, "Freq.", "   振荡频率"},
    {144, ControlKind::ThinValueBox, {660, 285, 770, 315}, {660, 285, 770, 315}, "", ""},
    {145, ControlKind::Label, {694, 260, 778, 280}, {658, 260, 778, 280}, "Alcf", "灯电流波峰比"},
    {146, ControlKind::Label, {35, 335, 180, 355}, {35, 335, 180, 355}, "Lamp Voltage Wave", "灯管电压波形"},
    {147, ControlKind::Label, {415, 335, 550, 355}, {415, 335, 550, 355}, "Lamp Current Wave", "灯管电流波形"},
    {110, ControlKind::PlotWindow, {25, 359, 395, 480}, {25, 359, 395, 480}, "", ""},
    {111, ControlKind::PlotWindow, {405, 359, 775, 480}, {405, 359, 775, 480}, "", ""},
    {149, ControlKind::ThinValueBox, {10, 2, 785, 50}, {10, 2, 785, 50}, "", ""},
    {148, ControlKind::PlotWindow, {10, 52, 780, 490}, {10, 52, 780, 490}, "", ""},
};
// clang-format on

} // namespace

// The order of the rows matters: CVelkView makes these controls first, in this order, and
// OnActivateView pairs rows with widgets by position alone. The rectangles here are left, top,
// width, height, unlike those of the created controls: {20, 10, 123, 25} ends at x 143.
std::span<const FormControlDef> FormControls()
{
    return kForm;
}

// An id need not be unique here: 124 is the "Vrms" label and, further down, the lamp voltage box.
// A search by id must therefore test the kind as well. A box such as {445, 55, 550, 80} is 105
// pixels wide and 25 high.
std::span<const CreatedControlDef> CreatedControls()
{
    return kCreated;
}

// CVelkView::canvas casts a widget to Canvas whenever this is false, and makeControl makes a
// Canvas for the kinds other than Label and GroupBox. A new kind with another widget class has to
// be handled in both places, or that cast would be wrong.
bool IsCaptioned(ControlKind kind)
{
    return kind == ControlKind::Label || kind == ControlKind::GroupBox;
}

CanvasKind CanvasKindOf(ControlKind kind)
{
    // The two value boxes share one canvas kind, so centring the text is not expressed in the
    // result. The default covers TextArea but also Label and GroupBox, which have no canvas;
    // callers sort those out first.
    switch (kind) {
    case ControlKind::DrawingArea: return CanvasKind::DrawingArea;
    case ControlKind::ValueBox:
    case ControlKind::CentredValueBox: return CanvasKind::ValueBox;
    case ControlKind::ThinValueBox: return CanvasKind::ThinValueBox;
    case ControlKind::EdgedArea: return CanvasKind::EdgedArea;
    case ControlKind::PlotWindow: return CanvasKind::PlotWindow;
    default: return CanvasKind::TextArea;
    }
}

namespace {
QSize clientOf(ControlKind kind, const QRect &rect)
{
    // The frame takes its width from both sides, hence the factor of two: a 380 by 180 area with a
    // frame of 2 pixels would keep 376 by 176. The kind must be one a page draws into, since a
    // captioned kind would be measured as a TextArea.
    const int frame = CanvasFrameWidth(CanvasKindOf(kind));
    return rect.size() - QSize(2 * frame, 2 * frame);
}
} // namespace

QSize AreaClientSize(int id)
{
    // Form controls have the same rectangle in both languages. No id occurs in both tables, so
    // searching this one first hides nothing in the other.
    for (const FormControlDef &d : kForm)
        if (d.id == id && !IsCaptioned(d.kind))
            return clientOf(d.kind, d.rect);
    // The label row of 124 is passed over by the test of the kind, and the search goes on to the
    // lamp voltage box, 100 by 30 before its frame comes off. The language is read at the call:
    // area 150 is 733 to 778 in English, 45 pixels, but 745 to 778 in Chinese, 33 pixels. The
    // result matches the widget while g_english is as it was when OnCreate placed it.
    for (const CreatedControlDef &d : kCreated)
        if (d.id == id && !IsCaptioned(d.kind))
            return clientOf(d.kind, (g_english ? d.english : d.chinese).rect());
    // A default QSize is -1 by -1, so callers can tell it from a real size with isValid.
    return QSize();
}

bool IsCaptionedControl(int id)
{
    // The search does not stop at the first row with the id but at the first captioned one. For
    // 124 this gives true although AreaClientSize also finds an area; for 150 and 151 it gives
    // false, as the THD tags are text areas and not labels.
    for (const FormControlDef &d : kForm)
        if (d.id == id && IsCaptioned(d.kind))
            return true;
    for (const CreatedControlDef &d : kCreated)
        if (d.id == id && IsCaptioned(d.kind))
            return true;
    // Also the answer for an id in neither table, so false does not prove that an area with this
    // id exists.
    return false;
}
