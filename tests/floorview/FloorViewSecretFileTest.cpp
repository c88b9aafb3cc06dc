/*
 * Tests FloorViewSecretFile, whose LoadOrMake reads a usable secret from a file or writes a new
 * one, and whose Result reports the secret, whether it was newly made, and an error text. Each
 * test works in its own QTemporaryDir, and every check requires the file to end up readable and
 * writable by its owner alone.
 */
#include "floorview/FloorViewSecretFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Masking to the nine owner, group and other bits lets the result compare exactly equal to
// kOwnerOnly.
QFileDevice::Permissions PermissionsOf(const QString& path)
{
    // The user bits mirror the owner's for the owner; only these matter.
    return QFile::permissions(path) &
           (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

class FloorViewSecretFileTest : public testing::Test
{
protected:
    QTemporaryDir folder;
    QString path() const { return QDir(folder.path()).filePath(QStringLiteral("floor-view-key.txt")); }
};

TEST_F(FloorViewSecretFileTest, AMissingFileIsMadeOwnerOnlyAndThenKept)
{
    const FloorViewSecretFile file(path());
    const FloorViewSecretFile::Result made = file.LoadOrMake();
    ASSERT_FALSE(made.Secret.isEmpty()) << made.Error.toStdString();
    EXPECT_TRUE(made.Made);
    EXPECT_TRUE(FloorViewSecretFile::IsUsable(made.Secret));
    EXPECT_EQ(PermissionsOf(path()), kOwnerOnly);
    const FloorViewSecretFile::Result again = file.LoadOrMake();
    EXPECT_EQ(again.Secret, made.Secret);
    EXPECT_FALSE(again.Made);
    // No file with a .new suffix is left beside the secret after it is made.
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".new")));
}

TEST_F(FloorViewSecretFileTest, AFileWithoutAUsableSecretGetsANewOne)
{
    // Each content, from empty to 2000 bytes, is replaced on load, with Made set and the
    // permissions narrowed to the owner.
    for (const QByteArray& content : {QByteArray(""), QByteArray("1234"),
                                      QByteArray("password-password-password-1234"), QByteArray(2000, 'a')}) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        const FloorViewSecretFile::Result read = FloorViewSecretFile(path()).LoadOrMake();
        // left(40) keeps the failure message short for the 2000-byte content.
        EXPECT_TRUE(read.Made) << content.left(40).constData();
        EXPECT_TRUE(FloorViewSecretFile::IsUsable(read.Secret));
        EXPECT_EQ(PermissionsOf(path()), kOwnerOnly);
    }
}

TEST_F(FloorViewSecretFileTest, AFileOthersMayReadIsMadeTheOwnersAlone)
{
    const FloorViewSecretFile file(path());
    const QByteArray secret = file.LoadOrMake().Secret;
    // Widening read access to group and others does not change the secret, and the next load
    // narrows the permissions again.
    ASSERT_TRUE(QFile::setPermissions(path(), kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_EQ(file.LoadOrMake().Secret, secret);
    EXPECT_EQ(PermissionsOf(path()), kOwnerOnly);
}

TEST_F(FloorViewSecretFileTest, ReplaceWritesANewSecret)
{
    const FloorViewSecretFile file(path());
    const QByteArray first = file.LoadOrMake().Secret;
    const FloorViewSecretFile::Result replaced = file.Replace();
    EXPECT_NE(replaced.Secret, first);
    EXPECT_EQ(file.LoadOrMake().Secret, replaced.Secret);
    EXPECT_EQ(PermissionsOf(path()), kOwnerOnly);
}

TEST_F(FloorViewSecretFileTest, AFolderThatCannotBeWrittenGivesNoSecretAndSaysWhy)
{
    // The missing subfolder is not created, so the result has an empty secret and a non-empty
    // Error.
    const FloorViewSecretFile file(
        QDir(folder.path()).filePath(QStringLiteral("missing/floor-view-key.txt")));
    const FloorViewSecretFile::Result result = file.LoadOrMake();
    EXPECT_TRUE(result.Secret.isEmpty());
    EXPECT_FALSE(result.Error.isEmpty());
}

} // namespace
