/*
 * Drives the configuration overlay's QML against a real ConfigViewModel, which is backed by a fake
 * settings service, in an off-screen window rendered in software. The fixture creates the
 * component with the view model as an initial property and collects every QML warning and creation
 * error. It sends key presses and releases through the window, so focus and shortcuts behave as
 * they do for typed keys. The tests cover the visible texts and layout, the buttons' commands,
 * two-way binding of the boxes, which typed or pasted numbers reach the properties, how refused
 * numbers and failed saves are shown, paste keys, and the package-name lock.
 */
#include "app/App.h"
#include "support/launch/FakeSettingsService.h"
#include "viewmodels/ConfigViewModel.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>

#include <gtest/gtest.h>
#include <memory>

namespace {

// The resource has to be compiled into the test binary, or component creation fails and SetUp
// stops at its ASSERT.
const QUrl kControl(QStringLiteral("qrc:/Quvan/controls/ConfigControl.qml"));

// The configuration overlay over a real view model, in an off-screen window
// of the main window's size; keys go through the window like typed keys.
class ConfigControlTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Style and graphics API are set once, before any QQuickWindow exists, so every test
        // renders the same controls without a GPU.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void SetUp() override
    {
        // Seeded before the view model is made over these settings; 0.1f has no exact binary form,
        // so its box text checks how a float is turned into text.
        settings.setting->BridgeServerIP = QStringLiteral("10.0.0.3");
        settings.setting->BridgeServerPort = 7799;
        settings.setting->PackageName = QStringLiteral("com.venue.game");
        settings.setting->OriginRotation = 0.1f;
        viewModel = std::make_unique<ConfigViewModel>(settings, QString(), std::function<void()>{});
        // The overlay starts shown, and the close test expects CloseCommand to hide it again.
        viewModel->SetIsVisible(true);

        PrepareQmlEngine(engine);
        // Warnings are kept in the list instead of printed, so a test can require that there are
        // none.
        engine.setOutputWarningsToStandardError(false);
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const auto& w : list) {
                warnings.append(w.toString());
            }
        });
        QQmlComponent component(&engine, kControl);
        // Initial properties are set before the component completes, so no binding is evaluated
        // with a null viewModel during creation.
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel.get())}})));
        // Load and creation errors are added too, so the ASSERT below says why the root is null.
        for (const auto& e : component.errors()) {
            warnings.append(e.toString());
        }
        ASSERT_NE(root, nullptr) << warnings.join(QLatin1Char('\n')).toStdString();
        window.setColor(QColor(0x0B, 0x15, 0x30));
        window.resize(1295, 823);
        root->setParentItem(window.contentItem());
        // Parenting to the content item does not size the item, so the root is given the window's
        // size explicitly.
        root->setSize(QSizeF(1295, 823));
        window.show();
        // The window is activated so that a box given focus later gets active focus and the keys
        // sent to the window reach it.
        window.requestActivate();
        Settle();
    }

    void TearDown() override { root.reset(); }

    static void Settle()
    {
        // Several rounds run events that were posted while earlier ones were handled, such as
        // changes the view model posts and updates that follow from bindings.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }

    QQuickItem* Item(const char* name)
    {
        auto* item = root->findChild<QQuickItem*>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT: a missing name is reported by that name, and the test goes
        // on.
        EXPECT_NE(item, nullptr) << name;
        return item;
    }

    // Every text of a kind in the visual tree (delegates and inline
    // components are not all QObject children of the root).
    static void Collect(QQuickItem* item, const char* property, QStringList& out)
    {
        const QVariant value = item->property(property);
        // QQuickItem::isVisible counts hidden ancestors, so a hidden subtree adds nothing. The
        // walk is depth-first with parent before children, and this is the order the placeholder
        // test compares against.
        if (value.isValid() && !value.toString().isEmpty() && item->isVisible()) {
            out.append(value.toString());
        }
        for (auto* child : item->childItems()) {
            Collect(child, property, out);
        }
    }
    QStringList All(const char* property)
    {
        QStringList out;
        Collect(root.get(), property, out);
        return out;
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        // Sent to the window, which hands each event to its active focus item; the release keeps
        // shortcut and key state balanced.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(&window, &release);
    }
    // Replaces the box's text by typing, as an operator would.
    void Type(QQuickItem* box, const QString& text)
    {
        box->forceActiveFocus();
        // Select-all and Backspace empty the box through the same key handling, so the new text
        // replaces the old instead of being added to it.
        Key(Qt::Key_A, Qt::ControlModifier);
        Key(Qt::Key_Backspace);
        for (const QChar c : text) {
            // Qt's letter key codes are the uppercase ASCII codes, so 'e' becomes Qt::Key_E.
            // Digits, '.' and '-' use their own code, which equals the Qt key code; for example
            // '9' is 0x39, Qt::Key_9. The text argument carries the actual character to insert.
            const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode();
            Key(key, Qt::NoModifier, QString(c));
        }
        Settle();
    }
    void Select(QQuickItem* box, int start, int end)
    {
        box->forceActiveFocus();
        // Calls the text field's select(start, end) by name, which leaves the caret at end.
        QMetaObject::invokeMethod(box, "select", Q_ARG(int, start), Q_ARG(int, end));
    }
    static QString Text(QQuickItem* box) { return box->property("text").toString(); }

    FakeSettingsService settings;
    std::unique_ptr<ConfigViewModel> viewModel;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    QStringList warnings;
};

TEST_F(ConfigControlTest, ShowsEveryHeadingLabelNoteAndPlaceholderWithoutWarnings)
{
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    const QStringList texts = All("text");
    for (const char* expected : {"系统配置",
                                 "关闭",
                                 "服务器",
                                 "重置IP为本机",
                                 "Bridge Server IP",
                                 "Bridge Server 端口",
                                 "Logic Server IP",
                                 "Logic Server 端口",
                                 "应用包",
                                 "应用客户端包名（APK）",
                                 "注：填写应用实际包名，而不是APK名称",
                                 "应用服务端路径（可选）",
                                 "注：配置路径后可自启动服务器，跟播控环境保持一致；独立APK应用可不进行配置",
                                 "选择",
                                 "服务端进程名",
                                 "应用尺寸",
                                 "注：该尺寸为内容体验范围总和，默认为矩形，矩形中点为引擎坐标原点",
                                 "游戏长度（m）",
                                 "注：引擎左右方向，Unity取X轴，UE取Y轴",
                                 "游戏宽度（m）",
                                 "注：引擎前后方向，Unity取Z轴，UE取X轴",
                                 "地图及路径调度",
                                 "大空间OBJ地图",
                                 "注：OBJ地图是平面地图文件，在PICO大空间地图绘制完成时点击导出",
                                 "旋转调度",
                                 "注：大空间逆时针旋转角度",
                                 "前后调度",
                                 "注：大空间地图定位方向为前方",
                                 "左右调度",
                                 "注：垂直大空间定位方向为左右",
                                 "角色皮肤",
                                 "角色资源名",
                                 "皮肤资源名",
                                 "取消",
                                 "保存配置"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    }
    const QStringList placeholders = All("placeholderText");
    // Compared as an exact ordered list: every visible placeholder must appear, in the order the
    // tree walk meets them, with none added.
    EXPECT_EQ(placeholders,
              (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("7799"), QStringLiteral("127.0.0.1"),
                           QStringLiteral("9258"), QStringLiteral("com.quvan.game"),
                           QStringLiteral("D:\\QUVAN\\Server\\GameServer.exe"), QStringLiteral("GameServer"),
                           QStringLiteral("10"), QStringLiteral("10"),
                           QStringLiteral("D:\\QUVAN\\cache\\project\\app\\simulator\\bridge_config.obj"),
                           QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                           QStringLiteral("avatar_default"), QStringLiteral("skin_default")}));

    EXPECT_EQ(Item("configPanel")->width(), 586);
    // The panel keeps a fixed width, and its height must stay within the 823-pixel window.
    EXPECT_LE(Item("configPanel")->height(), 760);
    // Screenshots are taken only when the variable names a directory.
    if (const QByteArray dir = qgetenv("QUVAN_SHOT_DIR"); !dir.isEmpty()) {
        window.grabWindow().save(QString::fromLocal8Bit(dir) + QStringLiteral("/config-panel.png"));
    }
}

// Boxes under one another keep their label (and note) between them from the
// first frame on, with wrapped notes included.
TEST_F(ConfigControlTest, FieldsDoNotOverlapOnTheFirstFrame)
{
    const char* column[] = {"packageNameBox", "contentPathBox",    "processNameBox",       "gameLengthBox",
                            "mapFilePathBox", "originRotationBox", "avatarResourceNameBox"};
    // The smallest vertical gap between one box's bottom and the next box's top that leaves room
    // for the label line between them.
    constexpr qreal kLabelHeight = 14;
    // Consecutive pairs: seven boxes give six gaps to check.
    for (size_t i = 0; i + 1 < std::size(column); ++i) {
        QQuickItem* upper = Item(column[i]);
        QQuickItem* lower = Item(column[i + 1]);
        // Mapped to scene coordinates because the boxes sit under different parents, and their
        // local y values cannot be compared.
        const qreal upperBottom = upper->mapToScene(QPointF(0, upper->height())).y();
        const qreal lowerTop = lower->mapToScene(QPointF(0, 0)).y();
        EXPECT_GE(lowerTop - upperBottom, kLabelHeight) << column[i] << " / " << column[i + 1];
    }
}

TEST_F(ConfigControlTest, ButtonsRunTheViewModelsCommands)
{
    const auto command = [this](const char* name) {
        // Reads each button's QML command property, so equality means the button holds the very
        // Command object of the view model.
        return Item(name)->property("command").value<Command*>();
    };
    EXPECT_EQ(command("configCloseButton"), viewModel->CloseCommand());
    // Cancel and the title bar's close button share one command.
    EXPECT_EQ(command("configCancelButton"), viewModel->CloseCommand());
    EXPECT_EQ(command("configSaveButton"), viewModel->SaveCommand());
    EXPECT_EQ(command("resetIpButton"), viewModel->ResetIPCommand());
    EXPECT_EQ(command("browseMapFileButton"), viewModel->BrowseMapFileCommand());
    EXPECT_EQ(command("browseContentPathButton"), viewModel->BrowseContentPathCommand());

    viewModel->CloseCommand()->Execute();
    Settle();
    EXPECT_FALSE(root->isVisible());
}

TEST_F(ConfigControlTest, BoxesShowTheViewModelAndFollowItsChanges)
{
    EXPECT_EQ(Text(Item("bridgeServerIpBox")), QStringLiteral("10.0.0.3"));
    EXPECT_EQ(Text(Item("bridgeServerPortBox")), QStringLiteral("7799"));
    EXPECT_EQ(Text(Item("originRotationBox")), QStringLiteral("0.1")) << "the float's shortest text";
    EXPECT_EQ(Text(Item("packageNameBox")), QStringLiteral("com.venue.game"));
    // Changes made on the view model side must reach the boxes through their bindings: both IP
    // boxes follow ResetIP.
    viewModel->ResetIP();
    Settle();
    EXPECT_EQ(Text(Item("bridgeServerIpBox")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Text(Item("logicServerIpBox")), QStringLiteral("127.0.0.1"));
}

TEST_F(ConfigControlTest, TypedTextReachesTheViewModel)
{
    // Keys go through the box, so this checks the other direction, from box to property.
    Type(Item("bridgeServerIpBox"), QStringLiteral("192.168.1.9"));
    EXPECT_EQ(viewModel->BridgeServerIP(), QStringLiteral("192.168.1.9"));
    Type(Item("processNameBox"), QStringLiteral("Server"));
    EXPECT_EQ(viewModel->ProcessName(), QStringLiteral("Server"));
}

struct NumberCase
{
    const char* box;
    const char* typed;
    float expected;    // the property's value afterwards
    const char* shown; // the box's text after leaving it
    bool refused;      // outlined, with the reason under the box
    // Lets gtest name a failing case by its box and typed text.
    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.box << " <- \"" << c.typed << '"'; }
};

class ConfigControlNumberTest : public ConfigControlTest, public ::testing::WithParamInterface<NumberCase>
{
};

TEST_P(ConfigControlNumberTest, OnlyTextThatReadsAsAStorableNumberReachesTheProperty)
{
    const NumberCase& c = GetParam();
    Type(Item(c.box), QString::fromUtf8(c.typed));
    const QString name = QString::fromLatin1(c.box);
    float actual = 0;
    // Picks the getter for the box. The int port is widened to float so that one comparison serves
    // every case; any other box name leaves 0.
    if (name == QStringLiteral("bridgeServerPortBox")) {
        actual = static_cast<float>(viewModel->BridgeServerPort());
    } else if (name == QStringLiteral("originXBox")) {
        actual = viewModel->OriginX();
    } else if (name == QStringLiteral("originRotationBox")) {
        actual = viewModel->OriginRotation();
    } else if (name == QStringLiteral("gameLengthBox")) {
        actual = viewModel->GameLength();
    }
    EXPECT_EQ(actual, c.expected) << c.typed;
    // Leaving the box tidies a storable text and keeps a refused one, marked.
    Item("bridgeServerIpBox")->forceActiveFocus();
    Settle();
    EXPECT_EQ(Text(Item(c.box)), QString::fromUtf8(c.shown));
    auto* outline = Item(c.box)->findChild<QQuickItem*>(QStringLiteral("refusedOutline"));
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->isVisible(), c.refused);
    auto* reason = Item(c.box)->findChild<QQuickItem*>(QStringLiteral("refusalText"));
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->isVisible(), c.refused);
    if (c.refused) {
        EXPECT_FALSE(reason->property("text").toString().isEmpty());
        // The reason sits inside the box, beside what was typed, not over it.
        const qreal typedEnd = Item(c.box)->width() - Item(c.box)->property("rightPadding").toReal();
        EXPECT_GE(reason->x(), typedEnd);
    }
}

// Typed key by key: every character reaches the box, and a text that is no
// storable number stays in it as typed, marked, and never reaches the
// property (a port typed on to 70000 keeps the 7000 it passed); nothing is
// dropped to make a number of what is left ("-5" is not 5, "1e9" not 19).
INSTANTIATE_TEST_SUITE_P(Typed, ConfigControlNumberTest,
                         ::testing::Values(NumberCase{"bridgeServerPortBox", "8080", 8080, "8080", false},
                                           NumberCase{"bridgeServerPortBox", "1", 1, "1", false},
                                           NumberCase{"bridgeServerPortBox", "65535", 65535, "65535", false},
                                           NumberCase{"bridgeServerPortBox", "0", 7799, "0", true},
                                           NumberCase{"bridgeServerPortBox", "65536", 6553, "65536", true},
                                           NumberCase{"bridgeServerPortBox", "70000", 7000, "70000", true},
                                           NumberCase{"bridgeServerPortBox", "abc", 7799, "abc", true},
                                           NumberCase{"bridgeServerPortBox", "-5", 7799, "-5", true},
                                           // Passes the storable "1" on the way; refused, it blocks the save.
                                           NumberCase{"bridgeServerPortBox", "1e9", 1, "1e9", true},
                                           NumberCase{"bridgeServerPortBox", "-1", 7799, "-1", true},
                                           NumberCase{"bridgeServerPortBox", "07801", 7801, "7801", false},
                                           NumberCase{"originXBox", "-3.75", -3.75f, "-3.75", false},
                                           NumberCase{"originXBox", "x1", 0, "x1", true},
                                           NumberCase{"originXBox", "-", 0, "-", true},
                                           NumberCase{"originXBox", "2.50", 2.5f, "2.5", false},
                                           NumberCase{"originRotationBox", "359.5", 359.5f, "359.5", false},
                                           NumberCase{"originRotationBox", "1e5", 100000, "100000", false},
                                           NumberCase{"gameLengthBox",
                                                      "9999999999999999999999999999999999999999", 1e38f,
                                                      "9999999999999999999999999999999999999999", true}));

TEST_F(ConfigControlTest, ARefusedNumberBlocksTheSaveWithAMessageAndTheDialogStaysOpen)
{
    // 65536 is one past the largest port, so the box is refused.
    Type(Item("bridgeServerPortBox"), QStringLiteral("65536"));
    viewModel->SaveCommand()->Execute();
    Settle();
    EXPECT_TRUE(root->isVisible());
    // The save is refused before anything reaches the settings service.
    EXPECT_EQ(settings.saves, 0);
    EXPECT_EQ(Item("saveErrorText")->property("text").toString(),
              QStringLiteral("有无法保存的数值，请修正标红的输入框后再保存"));
    if (const QByteArray dir = qgetenv("QUVAN_SHOT_DIR"); !dir.isEmpty()) {
        window.grabWindow().save(QString::fromLocal8Bit(dir) + QStringLiteral("/config-refused-port.png"));
    }
    // Typing a storable value clears the message at once, before any new save.
    Type(Item("bridgeServerPortBox"), QStringLiteral("7801"));
    EXPECT_TRUE(Item("saveErrorText")->property("text").toString().isEmpty());
    viewModel->SaveCommand()->Execute();
    Settle();
    EXPECT_FALSE(root->isVisible());
    EXPECT_EQ(settings.saves, 1);
    // The value typed last, not a prefix passed on the way, is what gets stored.
    EXPECT_EQ(settings.setting->BridgeServerPort, 7801);
}

TEST_F(ConfigControlTest, AFailedSaveSaysWhyInThePanel)
{
    // The fake reports a failed save with a path and a reason; the panel's error text must carry
    // that reason, and the panel must stay open.
    settings.saveResult = SettingSaveResult{false, QStringLiteral("/venue/setting.json"),
                                            QStringLiteral("Read-only file system")};
    viewModel->SaveCommand()->Execute();
    Settle();
    EXPECT_TRUE(root->isVisible());
    const QString shown = Item("saveErrorText")->property("text").toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Read-only file system"))) << shown.toStdString();
}

TEST_F(ConfigControlTest, APastedTextThatIsNoPortNeverReachesThePort)
{
    QQuickItem* box = Item("bridgeServerPortBox");
    // Selecting 0 to 4 covers all of "7799", so each paste tries to replace the whole port. The
    // port must stay 7799 through every paste.
    for (const char* pasted : {"abc", "70000", "0", "12a"}) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(pasted));
        Select(box, 0, 4);
        Key(Qt::Key_V, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(viewModel->BridgeServerPort(), 7799) << pasted;
    }
    QGuiApplication::clipboard()->setText(QStringLiteral("8081"));
    // Selects the whole of whatever refused text is left, so "8081" replaces it entirely.
    Select(box, 0, static_cast<int>(Text(box).size()));
    Key(Qt::Key_V, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(viewModel->BridgeServerPort(), 8081);
}

// Paste: the toolkit's own behaviour where it is right, the panel's handler
// for the empty clipboard and for further modifiers held.
struct PasteCase
{
    const char* name;
    const char* clipboard;
    int selectionStart;
    int selectionEnd;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool readOnly;
    const char* expectedText;
    int expectedCaret;
    friend void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }
};

class ConfigControlPasteTest : public ConfigControlTest, public ::testing::WithParamInterface<PasteCase>
{
};

TEST_P(ConfigControlPasteTest, PasteKeys)
{
    const PasteCase& c = GetParam();
    QQuickItem* box = Item("processNameBox");
    // The box starts as "GameServer", ten characters; 4 to 10 selects "Server". Pasting "Hub"
    // gives "GameHub" with the caret at 4 + 3 = 7, and "二" pasted at 4 puts the caret at 5.
    viewModel->SetProcessName(QStringLiteral("GameServer"));
    box->setProperty("readOnly", c.readOnly);
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
    Settle();
    Select(box, c.selectionStart, c.selectionEnd);
    Key(c.key, c.modifiers);
    Settle();
    EXPECT_EQ(Text(box), QString::fromUtf8(c.expectedText));
    EXPECT_EQ(box->property("cursorPosition").toInt(), c.expectedCaret);
    EXPECT_EQ(viewModel->ProcessName(), QString::fromUtf8(c.expectedText));
    // When the text is unchanged and the caret is still at the selection's end (empty clipboard or
    // read-only box), the selection must stay; any real paste collapses it.
    if (c.expectedCaret == c.selectionEnd &&
        QString::fromUtf8(c.expectedText) == QStringLiteral("GameServer")) {
        EXPECT_EQ(box->property("selectionStart").toInt(), c.selectionStart) << "the selection is kept";
    } else {
        EXPECT_EQ(box->property("selectionStart").toInt(), box->property("selectionEnd").toInt());
    }
}

// The name generator makes each case's name its test name, so names must stay valid gtest
// identifiers and unique.
INSTANTIATE_TEST_SUITE_P(Keys, ConfigControlPasteTest,
                         ::testing::Values(PasteCase{"CtrlVReplacesTheSelection", "Hub", 4, 10, Qt::Key_V,
                                                     Qt::ControlModifier, false, "GameHub", 7},
                                           PasteCase{"ShiftInsertReplacesTheSelection", "Hub", 4, 10,
                                                     Qt::Key_Insert, Qt::ShiftModifier, false, "GameHub", 7},
                                           PasteCase{"CtrlVInsertsAtTheCaret", "二", 4, 4, Qt::Key_V,
                                                     Qt::ControlModifier, false, "Game二Server", 5},
                                           PasteCase{"CtrlShiftVPastesToo", "Hub", 4, 10, Qt::Key_V,
                                                     Qt::ControlModifier | Qt::ShiftModifier, false,
                                                     "GameHub", 7},
                                           PasteCase{"EmptyClipboardKeepsTheSelection", "", 4, 10, Qt::Key_V,
                                                     Qt::ControlModifier, false, "GameServer", 10},
                                           PasteCase{"ReadOnlyBoxIsUnchanged", "Hub", 4, 10, Qt::Key_V,
                                                     Qt::ControlModifier, true, "GameServer", 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigControlTest, ThePackageNameBoxIsDisabledWhileLocked)
{
    EXPECT_TRUE(Item("packageNameBox")->isEnabled());
    // Ten successful saves, each with a new name, do not disable the box; it is disabled only once
    // RefreshPackageNameLock is called.
    for (int i = 1; i <= 10; ++i) {
        viewModel->SetPackageName(QStringLiteral("com.venue.v%1").arg(i));
        viewModel->Save();
    }
    Settle();
    EXPECT_TRUE(Item("packageNameBox")->isEnabled()) << "locked only from the next successful start";
    viewModel->RefreshPackageNameLock();
    Settle();
    EXPECT_FALSE(Item("packageNameBox")->isEnabled());
}

} // namespace
