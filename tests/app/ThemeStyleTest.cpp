/*
 * Checks, through real QML components under the Basic style, that the console's Styled controls
 * carry their theme: fixed colours, radius, height, pixel size and weight for each button and text
 * style class, Inter as the UI face with Chinese drawn by another installed face, and the text
 * field's input colours. Create compiles a snippet that imports QtQuick and Quvan into an engine
 * prepared by PrepareQmlEngine. Each test then reads properties of the created object or of its
 * background and contentItem. The parameterised suites name each case by its style class or case
 * name, and PrintTo labels the parameter in failure output.
 */
#include "app/App.h"
#include "viewmodels/QtPrinters.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Creates one view component from QML text, with the console's module and controls.
std::unique_ptr<QObject> Create(QQmlEngine& engine, const QString& body)
{
    // On a compile error create returns null and errorString is printed; callers then stop at
    // their own ASSERT_NE.
    QQmlComponent component(&engine);
    // The URL only names the snippet; the imports are prepended to every body.
    component.setData((QStringLiteral("import QtQuick\nimport Quvan\n") + body).toUtf8(),
                      QUrl(QStringLiteral("qrc:/tests/test.qml")));
    std::unique_ptr<QObject> object(component.create());
    EXPECT_NE(object, nullptr) << component.errorString().toStdString();
    return object;
}

class ThemeStyleTest : public ::testing::Test
{
protected:
    // Set once for the suite, before any engine creates a control, since the Qt Quick style has to
    // be chosen before controls are loaded.
    static void SetUpTestSuite() { QQuickStyle::setStyle(QStringLiteral("Basic")); }
    // Each test gets a fresh engine, so it is prepared again for each one.
    void SetUp() override { PrepareQmlEngine(engine); }
    QQmlEngine engine;
};

struct ButtonCase
{
    const char* styleClass;
    QColor background;
    QColor text;
};

// Lets gtest label a failing case with its style class instead of raw bytes.
void PrintTo(const ButtonCase& c, std::ostream* os)
{
    *os << c.styleClass;
}

class ButtonClassTest : public ThemeStyleTest, public ::testing::WithParamInterface<ButtonCase>
{
};

TEST_P(ButtonClassTest, HasItsClassColours)
{
    const ButtonCase& c = GetParam();
    auto button = Create(engine, QStringLiteral("StyledButton { text: \"确定\"; styleClass: \"%1\" }")
                                     .arg(QString::fromLatin1(c.styleClass)));
    ASSERT_NE(button, nullptr);
    // The control's delegate items, read by property name; the colours under test live on them
    // rather than on the button.
    auto* background = button->property("background").value<QObject*>();
    auto* content = button->property("contentItem").value<QObject*>();
    EXPECT_EQ(background->property("color").value<QColor>(), c.background);
    EXPECT_EQ(background->property("radius").toDouble(), 4.0);
    EXPECT_EQ(content->property("color").value<QColor>(), c.text);
    EXPECT_GE(button->property("implicitHeight").toDouble(), 32.0);
    EXPECT_EQ(button->property("font").value<QFont>().pixelSize(), 13);
    EXPECT_EQ(button->property("font").value<QFont>().weight(), QFont::Bold);
}

// The style classes are plain words, so they serve directly as gtest parameter names.
INSTANTIATE_TEST_SUITE_P(
    Classes, ButtonClassTest,
    ::testing::Values(ButtonCase{"primary", QColor(0x08, 0xD8, 0xB6), QColor(0x07, 0x23, 0x3C)},
                      ButtonCase{"secondary", QColor(0x12, 0x3C, 0x6E), QColor(0xD8, 0xE8, 0xF8)},
                      ButtonCase{"success", QColor(0x08, 0xD8, 0xB6), QColor(0x07, 0x23, 0x3C)},
                      ButtonCase{"danger", QColor(0xD9, 0x5B, 0x5B), QColor(0xFF, 0xFF, 0xFF)}),
    [](const auto& info) { return std::string(info.param.styleClass); });

struct TextCase
{
    const char* name;
    const char* styleClass;
    int pixelSize;
    QFont::Weight weight;
    QColor color;
    // Expected whether the text wraps, compared against wrapMode being anything other than
    // Text.NoWrap (0).
    bool wraps;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.styleClass;
}

class TextClassTest : public ThemeStyleTest, public ::testing::WithParamInterface<TextCase>
{
};

TEST_P(TextClassTest, HasItsClassLook)
{
    const TextCase& c = GetParam();
    auto text = Create(engine, QStringLiteral("StyledText { text: \"场馆队伍\"; styleClass: \"%1\" }")
                                   .arg(QString::fromLatin1(c.styleClass)));
    ASSERT_NE(text, nullptr);
    const QFont font = text->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), c.pixelSize);
    EXPECT_EQ(font.weight(), c.weight);
    EXPECT_EQ(text->property("color").value<QColor>(), c.color);
    EXPECT_EQ(text->property("wrapMode").toInt() != 0, c.wraps);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, TextClassTest,
    ::testing::Values(TextCase{"SectionHeader", "section-header", 12, QFont::Bold, QColor(0xFF, 0xFF, 0xFF),
                               false},
                      TextCase{"Label", "label", 11, QFont::DemiBold, QColor(0x6F, 0x87, 0xA8), false},
                      TextCase{"Value", "value", 12, QFont::DemiBold, QColor(0xD8, 0xE8, 0xF8), false},
                      TextCase{"Hint", "hint", 11, QFont::Normal, QColor(0x7A, 0x8F, 0xAF), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThemeStyleTest, TheUiFaceIsInter)
{
    auto text = Create(engine, QStringLiteral("StyledText { text: \"LBE Developer Broadcast Simulator\" }"));
    ASSERT_NE(text, nullptr);
    const QString family = text->property("font").value<QFont>().family();
    EXPECT_EQ(family.toStdString(), "Inter");
    // QFont::family() returns the requested family even when it is not installed, so the font
    // database is checked as well.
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
    // The layout uses the control's font, and Qt's font fallback splits the text into glyph runs
    // by the face that actually draws each piece.
    QTextLayout layout(QString::fromUtf8(c.text), text->property("font").value<QFont>());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();

    bool drawnByInter = false;
    bool drawnByChineseFace = false;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    for (const QGlyphRun& run : runs) {
        const QString face = run.rawFont().familyName();
        for (const quint32 glyph : run.glyphIndexes()) {
            // Glyph index 0 is a font's missing-glyph box, so any zero means a character was drawn
            // as an empty box.
            EXPECT_NE(glyph, 0u) << "an empty box in " << face.toStdString();
        }
        if (face == QStringLiteral("Inter")) {
            drawnByInter = true;
        } else {
            // Any run not in Inter must come from a face that has a fixed Chinese code point, not
            // merely one that draws some of this text.
            EXPECT_TRUE(run.rawFont().supportsCharacter(QChar(0x8BBE)))
                << face.toStdString() << " draws no Chinese";
            drawnByChineseFace = true;
        }
    }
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

TEST_F(ThemeStyleTest, ATextBoxHasTheInputLook)
{
    auto field = Create(engine, QStringLiteral("StyledTextField { text: \"1\" }"));
    ASSERT_NE(field, nullptr);
    auto* background = field->property("background").value<QObject*>();
    // Background fill and border use the same colour.
    EXPECT_EQ(background->property("color").value<QColor>(), QColor(0x0E, 0x3A, 0x68));
    EXPECT_EQ(background->property("border").value<QObject*>()->property("color").value<QColor>(),
              QColor(0x0E, 0x3A, 0x68));
    EXPECT_GE(field->property("implicitHeight").toDouble(), 28.0);
}

} // namespace
