/*
 * Checks that the themed QML controls draw in the colours, sizes and weights their theme entries
 * give, and that their text stands out by a contrast ratio, by rendering real controls into a
 * window and sampling its pixels. A pixel test builds a small stage and shows it with the
 * fixture's Show. It then finds the control with Shown and compares PixelAt or InkIn samples
 * against theme members read with Member. Show must run before Shown, and the fixture keeps the
 * shown object alive until the test ends. The font tests only create a control to read its font,
 * then shape text with QTextLayout to see which face draws each character.
 */
#include "app/App.h"
#include "support/QtPrinters.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Creates one view component from QML text, with the console's module and controls.
std::unique_ptr<QObject> Create(QQmlEngine& engine, const QString& body)
{
    QQmlComponent component(&engine);
    component.setData((QStringLiteral("import QtQuick\nimport Quvan\n") + body).toUtf8(),
                      QUrl(QStringLiteral("qrc:/tests/test.qml")));
    std::unique_ptr<QObject> object(component.create());
    // EXPECT rather than ASSERT, so a failed creation still returns null with the QML errors in
    // the message, and the caller decides whether to stop.
    EXPECT_NE(object, nullptr) << component.errorString().toStdString();
    return object;
}

// Relative luminance and contrast ratio as the web's accessibility rules
// define them: 1 (no contrast) to 21 (black on white).
double Luminance(const QColor& c)
{
    // Linearises one channel: small values scale linearly and the rest follow the power curve, so
    // a channel of 0.5 gives about 0.214.
    const auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights sum to 1, so white has luminance 1 and black 0.
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The lighter colour always goes on top, so argument order does not matter. For example, mid
    // grey (luminance about 0.214) on white gives 1.05 / 0.264, about 4.0.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int Distance(const QColor& a, const QColor& b)
{
    // Sum of absolute channel differences, from 0 to 765, with alpha ignored; the tests' tolerance
    // of 24 allows, for example, 8 in each channel.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The colour farthest from the background within an item's rectangle of a
// picture of the window: where a text is drawn, its glyphs' solid centres.
QColor InkIn(const QImage& picture, const QQuickItem& item, const QColor& background)
{
    // The item's rectangle in window coordinates, widened to whole pixels; the loop bounds then
    // clip it to the picture, so an item partly outside the window is scanned only where it shows.
    const QRect area = item.mapRectToScene(QRectF(0, 0, item.width(), item.height())).toAlignedRect();
    // Starting from the background means an area with no other colour returns the background
    // itself. The strict comparison keeps the first of equally distant pixels, scanning row by
    // row.
    QColor ink = background;
    for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), picture.height() - 1); ++y) {
        for (int x = std::max(area.left(), 0); x <= std::min(area.right(), picture.width() - 1); ++x) {
            const QColor here = picture.pixelColor(x, y);
            if (Distance(here, background) > Distance(ink, background)) {
                ink = here;
            }
        }
    }
    return ink;
}

QColor PixelAt(const QImage& picture, const QQuickItem& item, QPointF local)
{
    const QPointF scene = item.mapToScene(local);
    // Scene coordinates are truncated, so a local coordinate of 0.5 reads the item's first pixel
    // row or column.
    return picture.pixelColor(int(scene.x()), int(scene.y()));
}

// A theme entry's colour member, read from the theme the controls use.
QColor Member(const QVariant& entry, const char* name)
{
    // An absent member gives an empty string and so an invalid QColor, which no sampled pixel
    // equals.
    return QColor(entry.toMap().value(QString::fromLatin1(name)).toString());
}

class ThemeStyleTest : public ::testing::Test
{
protected:
    // The Basic style is set once, before any engine in the suite loads controls, because a style
    // set after the controls are loaded does not apply.
    static void SetUpTestSuite() { QQuickStyle::setStyle(QStringLiteral("Basic")); }
    // Each test gets its own engine, prepared before any component is created from it.
    void SetUp() override { PrepareQmlEngine(engine); }

    // Shows a control on a plain stage (the stage's QML gives its colour)
    // and answers a picture of the window as the operator would see it.
    QImage Show(const QString& stage)
    {
        // Replaces any earlier shown object. Members are destroyed in reverse order of
        // declaration, so this object goes before the window and the engine.
        shown = Create(engine, stage);
        auto* item = qobject_cast<QQuickItem*>(shown.get());
        // Creation failed or the root is not an item: an empty picture, which each caller's
        // ASSERT_FALSE on isNull turns into a failure.
        if (item == nullptr) {
            return {};
        }
        // The window takes the stage's size, so the grabbed picture holds only the stage.
        window.resize(int(item->width()), int(item->height()));
        // Only the visual parent changes; the unique_ptr still owns the object.
        item->setParentItem(window.contentItem());
        window.show();
        // Several passes of the event loop let the window expose and render before it is grabbed.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        return window.grabWindow();
    }
    QQuickItem* Shown(const char* objectName) const
    {
        // Searches recursively by objectName and gives null when nothing matches; shown is
        // dereferenced, so Show must have run.
        return shown->findChild<QQuickItem*>(QString::fromLatin1(objectName));
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> shown;
};

// Each button class is drawn in its theme colours, with a label that stands
// out from its body; a class the theme does not know looks like a plain button.
struct ButtonCase
{
    const char* styleClass;
    // An empty name selects the theme's entry stored under the empty key, so an unknown class is
    // compared with the plain look.
    const char* themeClass; // the theme's entry the button should take
};

// Lets gtest print a parameter as its style class in failure messages.
void PrintTo(const ButtonCase& c, std::ostream* os)
{
    *os << c.styleClass;
}

class ButtonClassTest : public ThemeStyleTest, public ::testing::WithParamInterface<ButtonCase>
{
};

TEST_P(ButtonClassTest, IsDrawnInItsClassColoursWithALegibleLabel)
{
    const ButtonCase& c = GetParam();
    // The stage's root exposes the theme's button classes and button shape as properties, so the
    // expected values are the ones the controls themselves read.
    const QImage picture = Show(QStringLiteral("Rectangle { width: 200; height: 60; color: Theme.primaryBg\n"
                                               "  readonly property var classes: Theme.buttonClasses\n"
                                               "  readonly property var shape: Theme.button\n"
                                               "  StyledButton { objectName: \"button\"; x: 20; y: 10;"
                                               " text: \"确定 OK\"; styleClass: \"%1\" } }")
                                    .arg(QString::fromLatin1(c.styleClass)));
    ASSERT_FALSE(picture.isNull());
    auto* button = Shown("button");
    ASSERT_NE(button, nullptr);
    const QVariant look = shown->property("classes").toMap().value(QString::fromLatin1(c.themeClass));
    // Sampled 4 px in at mid height: inside the body, past the rounded corner and left of the
    // label.
    const QColor body = PixelAt(picture, *button, {4, button->height() / 2});
    EXPECT_EQ(body, Member(look, "background"));

    // The label's ink is the pixel in the content item that differs most from the sampled body
    // colour.
    const QColor label = InkIn(picture, *button->property("contentItem").value<QQuickItem*>(), body);
    // Compared within 24 rather than for equality, because even glyph centres may blend slightly
    // with the body.
    EXPECT_LE(Distance(label, Member(look, "text")), 24) << "label drawn in " << label.name().toStdString();
    // Buttons need a ratio of at least 3; plain text and text boxes below need 4.5.
    EXPECT_GE(Contrast(label, body), 3.0)
        << "label " << label.name().toStdString() << " on " << body.name().toStdString();

    // Rounded corners: the corner pixel is not the body's colour.
    EXPECT_NE(PixelAt(picture, *button, {0.5, 0.5}), body);
    // The shape rules hold for every class: at least the theme's minimum height, and exactly its
    // font pixel size and weight.
    const QVariantMap shape = shown->property("shape").toMap();
    EXPECT_GE(button->height(), shape.value(QStringLiteral("minHeight")).toDouble());
    const QFont font = button->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), shape.value(QStringLiteral("size")).toInt());
    EXPECT_EQ(font.weight(), shape.value(QStringLiteral("weight")).toInt());
}

// The generator uses the style class as the test name, so every style class here must be a valid
// gtest name.
INSTANTIATE_TEST_SUITE_P(Classes, ButtonClassTest,
                         ::testing::Values(ButtonCase{"primary", "primary"},
                                           ButtonCase{"secondary", "secondary"},
                                           ButtonCase{"success", "success"}, ButtonCase{"danger", "danger"},
                                           ButtonCase{"unknown", ""}),
                         [](const auto& info) { return std::string(info.param.styleClass); });

TEST_F(ThemeStyleTest, ADangerButtonLooksUnlikeAConfirmingOne)
{
    const QImage picture = Show(QStringLiteral("Rectangle { width: 300; height: 60; color: Theme.primaryBg\n"
                                               "  StyledButton { objectName: \"confirm\"; x: 10; y: 10;"
                                               " text: \"确定\"; styleClass: \"primary\" }\n"
                                               "  StyledButton { objectName: \"danger\"; x: 150; y: 10;"
                                               " text: \"关闭\"; styleClass: \"danger\" } }"));
    ASSERT_FALSE(picture.isNull());
    // Both bodies are sampled at the same point as in the class test, 4 px in at mid height.
    const QColor confirm = PixelAt(picture, *Shown("confirm"), {4, Shown("confirm")->height() / 2});
    const QColor danger = PixelAt(picture, *Shown("danger"), {4, Shown("danger")->height() / 2});
    // The two bodies must differ by more than 120 of the 765 possible in summed channel
    // difference.
    EXPECT_GT(Distance(confirm, danger), 120)
        << confirm.name().toStdString() << " / " << danger.name().toStdString();
}

// Each text class is drawn in its theme colour and size, legible on a card;
// only hints wrap.
struct TextCase
{
    const char* name;
    const char* styleClass;
    const char* themeClass;
    bool wraps;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextClassTest : public ThemeStyleTest, public ::testing::WithParamInterface<TextCase>
{
};

TEST_P(TextClassTest, IsDrawnInItsClassLookAndLegibleOnACard)
{
    const TextCase& c = GetParam();
    // The 140 px width is narrow enough that the long sample text needs several lines, unless the
    // class keeps it on one.
    const QImage picture =
        Show(QStringLiteral("Rectangle { width: 160; height: 120; color: Theme.cardBg\n"
                            "  readonly property var classes: Theme.textClasses\n"
                            "  StyledText { objectName: \"text\"; x: 10; y: 10; width: 140;"
                            " text: \"场馆队伍 Venue teams and their players\";"
                            " styleClass: \"%1\" } }")
                 .arg(QString::fromLatin1(c.styleClass)));
    ASSERT_FALSE(picture.isNull());
    auto* text = Shown("text");
    ASSERT_NE(text, nullptr);
    const QVariantMap look =
        shown->property("classes").toMap().value(QString::fromLatin1(c.themeClass)).toMap();
    // The card colour is read back from the root, so the comparisons use the colour that was
    // actually set.
    const QColor card = shown->property("color").value<QColor>();

    const QColor ink = InkIn(picture, *text, card);
    EXPECT_LE(Distance(ink, QColor(look.value(QStringLiteral("color")).toString())), 24)
        << "drawn in " << ink.name().toStdString();
    EXPECT_GE(Contrast(ink, card), 4.5) << ink.name().toStdString() << " on " << card.name().toStdString();

    const QFont font = text->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), look.value(QStringLiteral("size")).toInt());
    EXPECT_EQ(font.weight(), look.value(QStringLiteral("weight")).toInt());
    // Only hints may take more than one line at this width; every other class, including plain and
    // unknown, must stay on one.
    EXPECT_EQ(text->property("lineCount").toInt() > 1, c.wraps)
        << text->property("lineCount").toInt() << " lines";
}

// Names come from the name field, because some style classes are empty or contain a hyphen, which
// gtest names do not allow.
INSTANTIATE_TEST_SUITE_P(
    Classes, TextClassTest,
    ::testing::Values(TextCase{"SectionHeader", "section-header", "section-header", false},
                      TextCase{"Label", "label", "label", false}, TextCase{"Value", "value", "value", false},
                      TextCase{"Hint", "hint", "hint", true}, TextCase{"Plain", "", "", false},
                      TextCase{"Unknown", "unknown", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThemeStyleTest, TheUiFaceIsInter)
{
    // Never shown; only the font property is read.
    auto text = Create(engine, QStringLiteral("StyledText { text: \"LBE Developer Broadcast Simulator\" }"));
    ASSERT_NE(text, nullptr);
    const QString family = text->property("font").value<QFont>().family();
    EXPECT_EQ(family.toStdString(), "Inter");
    // The font reports the requested family even when it is not installed, so the database check
    // confirms the face really exists.
    EXPECT_TRUE(QFontDatabase::families().contains(family)) << "fonts-inter is not installed";
}

// Which face really draws each piece of a text in the UI face: Latin letters
// and digits in Inter, Chinese in a face that has the characters (Inter has
// none), and no character as an empty box.
struct FaceCase
{
    const char* name;
    const char* text;
    bool latin;   // some of it drawn by Inter
    bool chinese; // some of it drawn by a Chinese face
};

void PrintTo(const FaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class UiFaceTest : public ThemeStyleTest, public ::testing::WithParamInterface<FaceCase>
{
};

TEST_P(UiFaceTest, DrawsEveryCharacterInTheRightFace)
{
    const FaceCase& c = GetParam();
    auto text = Create(engine, QStringLiteral("StyledText { text: \"%1\" }").arg(QString::fromUtf8(c.text)));
    ASSERT_NE(text, nullptr);
    // Shapes the text outside QML with the control's font, so the glyph runs reveal which face
    // draws each piece after fallback.
    QTextLayout layout(QString::fromUtf8(c.text), text->property("font").value<QFont>());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();

    bool drawnByInter = false;
    bool drawnByChineseFace = false;
    // Fallback splits the text into separate runs, one for each face used.
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    for (const QGlyphRun& run : runs) {
        const QString face = run.rawFont().familyName();
        for (const quint32 glyph : run.glyphIndexes()) {
            // Glyph index 0 is a font's missing-glyph box, so any zero means a character that no
            // face could draw.
            EXPECT_NE(glyph, 0u) << "an empty box in " << face.toStdString();
        }
        if (face == QStringLiteral("Inter")) {
            drawnByInter = true;
        } else {
            // Any face other than Inter must have a glyph for the probe code point checked here,
            // so a fallback face that draws no Chinese is reported.
            EXPECT_TRUE(run.rawFont().supportsCharacter(QChar(0x8BBE)))
                << face.toStdString() << " draws no Chinese";
            drawnByChineseFace = true;
        }
    }
    // Both flags must match exactly: a Latin-only text may use no other face, and a Chinese-only
    // text may not touch Inter.
    EXPECT_EQ(drawnByInter, c.latin);
    EXPECT_EQ(drawnByChineseFace, c.chinese);
}

INSTANTIATE_TEST_SUITE_P(Texts, UiFaceTest,
                         ::testing::Values(FaceCase{"Latin", "LBE Developer Broadcast Simulator", true,
                                                    false},
                                           FaceCase{"Chinese", "桥接服务器", false, true},
                                           FaceCase{"Mixed", "已向设备 12 发送启动游戏", true, true},
                                           FaceCase{"Title", "QUVAN播控模拟器", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThemeStyleTest, ATextBoxHasTheInputLookAndLegibleText)
{
    const QImage picture = Show(QStringLiteral("Rectangle { width: 200; height: 60; color: Theme.cardBg\n"
                                               "  readonly property var look: Theme.textBox\n"
                                               "  StyledTextField { objectName: \"field\"; x: 10; y: 10;"
                                               " width: 180; text: \"8080\" } }"));
    ASSERT_FALSE(picture.isNull());
    auto* field = Shown("field");
    ASSERT_NE(field, nullptr);
    const QVariant look = shown->property("look");
    // Sampled 4 px in at mid height, as with buttons, so the point lies inside the box and left of
    // the text.
    const QColor body = PixelAt(picture, *field, {4, field->height() / 2});
    EXPECT_EQ(body, Member(look, "background"));
    // The top edge at mid width is read at a local y of 0.5, which truncates to the box's first
    // pixel row, where the border line lies.
    EXPECT_EQ(PixelAt(picture, *field, {field->width() / 2, 0.5}), Member(look, "border"));
    EXPECT_NE(body, shown->property("color").value<QColor>()) << "the box stands out from the card";

    // The text's ink is the pixel in the field that differs most from the box's body colour.
    const QColor ink = InkIn(picture, *field, body);
    EXPECT_LE(Distance(ink, Member(look, "color")), 24) << "drawn in " << ink.name().toStdString();
    EXPECT_GE(Contrast(ink, body), 4.5) << ink.name().toStdString() << " on " << body.name().toStdString();
    // The minimum height is read from the same theme entry exposed as the root's look property.
    EXPECT_GE(field->height(), shown->property("look").toMap().value(QStringLiteral("minHeight")).toDouble());
}

} // namespace
