#include "expected_error.h"
#include "hosts/enrolment/authority.h"
#include "hosts/enrolment/configured_file.h"
#include "hosts/enrolment/http_exchange.h"
#include "hosts/texts/language.h"
#include "tests/support/printing.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace enrolment;
using testing::HasSubstr;
using trial::failureOf;

namespace {

class ConfigurationFile : public testing::Test {
protected:
    QString put(const char* name, const QByteArray& bytes, mode_t mode = 0600)
    {
        QString path = m_folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        file.close();
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return path;
    }

    Configuration section(const QByteArray& text)
    {
        return configurationFrom(QStringLiteral("comune"), put("ca.ini", text));
    }

    QTemporaryDir m_folder;
};

}  // namespace

TEST_F(ConfigurationFile, section_isReadWithItsOwnKeysAlone)
{
    const Configuration configuration =
        section("[other]\nway = file\nfolder = x\n"
                "; a comment\n[comune]\nway = est\nurl = https://ca.example/\n"
                "profile.1.3.76.16.3 = città\nanchors = ca.pem ; the root\n");
    EXPECT_EQ(configuration.way, QStringLiteral("est"));
    EXPECT_EQ(configuration.values.size(), 3);
    EXPECT_EQ(valueOf(configuration, QStringLiteral("url")), QStringLiteral("https://ca.example/"));
    EXPECT_EQ(pathOf(configuration, QStringLiteral("anchors")),
              m_folder.filePath(QStringLiteral("ca.pem")));
    EXPECT_EQ(profileFor(configuration, QStringLiteral("1.3.76.16.3")), QStringLiteral("città"));
}

TEST_F(ConfigurationFile, brokenFiles_areToldWithTheLine)
{
    const QByteArray longLine = "[comune]\nway = " + QByteArray(300, 'x') + "\n";
    const std::pair<QByteArray, const char*> rows[] = {
        {"[comune]\nway = est\nnonsense\n", "line 3: it is neither"},
        {"[comune]\nway = est\nurl = a\nurl = b\n", "line 4: \"url\" is there already"},
        {longLine, "line 2: it is longer than"},
        {"[other]\nway = est\n", "there is no section [comune]"},
        {"", "there is no section [comune]"},
    };
    for (const auto& [text, told] : rows) {
        const auto failure = failureOf([&, &file = text] { return section(file); });
        EXPECT_EQ(failure.cause, "misconfigured");
        EXPECT_THAT(failure.text, HasSubstr(told));
    }
    EXPECT_THAT(failureOf([] {
                    return configurationFrom(QStringLiteral("comune"),
                                             QStringLiteral("/nonexistent.ini"));
                }).text,
                HasSubstr("/nonexistent.ini cannot be read"));
}

TEST_F(ConfigurationFile, policyWithoutProfile_isUnsupported)
{
    const Configuration configuration =
        section("[comune]\nway = est\nprofile = base\nprofile.1.2.3 = firma\n");
    EXPECT_EQ(profileFor(configuration, {}), QStringLiteral("base"));
    EXPECT_EQ(profileFor(configuration, QStringLiteral("1.2.3")), QStringLiteral("firma"));
    const auto failure =
        failureOf([&] { return profileFor(configuration, QStringLiteral("1.2.4")); });
    EXPECT_EQ(failure.cause, "policyUnsupported");
    EXPECT_THAT(failure.text, HasSubstr("the request was not sent"));
    EXPECT_THAT(failure.cure, HasSubstr("profile.1.2.4"));
}

TEST(ConfigurationText, wayAndValue_needNoFile)
{
    struct Row {
        const char* text;
        const char* way;
        const char* key;
        const char* value;
    };
    const Row rows[] = {
        {"file:/tmp/a:b", "file", "folder", "/tmp/a:b"},
        {"command:issue a", "command", "command", "issue a"},
        {"est:https://ca.example:8443/", "est", "url", "https://ca.example:8443/"},
        {"cmp:http://ca.example/pki", "cmp", "url", "http://ca.example/pki"},
    };
    for (const Row& row : rows) {
        const Configuration configuration = configurationFrom(QString::fromLatin1(row.text), {});
        EXPECT_EQ(configuration.way, QString::fromLatin1(row.way));
        EXPECT_EQ(valueOf(configuration, QString::fromLatin1(row.key)),
                  QString::fromLatin1(row.value));
    }
    EXPECT_THAT(failureOf([] { return configurationFrom(QStringLiteral("ftp:x"), {}); }).text,
                HasSubstr("can be file, command, est or cmp"));
}

TEST(ConfigurationText, mistakes_areFoundBeforeTheWayIsGone)
{
    struct Row {
        const char* way;
        QMap<QString, QString> values;
        const char* text;
    };
    const auto with = [](const char* key, const char* value) {
        return QMap<QString, QString>{{QString::fromLatin1(key), QString::fromLatin1(value)}};
    };
    const Row rows[] = {
        {"", {}, "There is no way \"\""},
        {"post", {}, "There is no way \"post\"; there are: file, command"},
        {"file", {}, "\"folder\" is missing"},
        {"file", with("fodler", "x"), "does not know \"fodler\""},
        {"command", {}, "\"command\" is missing"},
        {"command", with("command", " "), "names no program"},
        {"command", with("profile", "x"), "does not know \"profile\""},
    };
    for (const Row& row : rows) {
        const Configuration configuration{QStringLiteral("name"), QString::fromLatin1(row.way),
                                          row.values, QString()};
        const auto failure = failureOf([&] { return authority(configuration); });
        EXPECT_EQ(failure.cause, "misconfigured");
        EXPECT_THAT(failure.text, HasSubstr(row.text));
    }
    for (const char* limit : {"0", "-1", "3601", "x"}) {
        const Configuration configuration{
            QStringLiteral("name"),
            QStringLiteral("command"),
            {{QStringLiteral("command"), QStringLiteral("sh")},
             {QStringLiteral("time-limit"), QString::fromLatin1(limit)}},
            QString()};
        EXPECT_THAT(failureOf([&] { return authority(configuration); }).text,
                    HasSubstr("from 1 to 3600"));
    }
}

TEST(EnrolmentErrors, areInTheLanguageThatIsSet)
{
    texts::setLanguage(texts::Language::italian);
    const auto failure = failureOf([] { return configurationFrom(QStringLiteral("ftp:x"), {}); });
    texts::setLanguage(texts::Language::english);
    EXPECT_THAT(failure.text, HasSubstr("può stare file, command, est o cmp"));
    EXPECT_THAT(failure.cure, HasSubstr("Correggere la descrizione dell'autorità"));
}

TEST(HttpSettings, valuesThatCannotBe_areRefused)
{
    const std::pair<QMap<QString, QString>, const char*> rows[] = {
        {{{QStringLiteral("login"), QStringLiteral("ntlm")}}, "can be basic or digest"},
        {{{QStringLiteral("user"), QStringLiteral("ada")}}, R"("user" without "password-file")"},
        {{{QStringLiteral("client-key-file"), QStringLiteral("k")}},
         R"("client-key-file" without "client-certificate")"},
        {{{QStringLiteral("proxy-user"), QStringLiteral("ada")}}, "\"proxy-user\" without"},
        {{{QStringLiteral("proxy-user"), QStringLiteral("ada")},
          {QStringLiteral("proxy-password-file"), QStringLiteral("p")}},
         "\"proxy\" is missing"},
        {{{QStringLiteral("proxy"), QStringLiteral("socks5://p")}}, "must be http:// or https://"},
    };
    for (const auto& [values, told] : rows) {
        const Configuration configuration{QStringLiteral("name"), {}, values, {}};
        EXPECT_THAT(failureOf([&] { return httpSettingsOf(configuration); }).text, HasSubstr(told));
    }
}

TEST(HostProxy, textsOfTheHost_becomeAnAddress)
{
    const auto proxy = [](const char* name, const char* port) {
        return hostProxy(QString::fromLatin1(name), QString::fromLatin1(port), {},
                         QStringLiteral("unused"));
    };
    EXPECT_EQ(proxy("proxy.example", "3128").address, QStringLiteral("http://proxy.example:3128"));
    EXPECT_EQ(proxy("::1", "3128").address, QStringLiteral("http://[::1]:3128"));
    EXPECT_EQ(proxy("proxy.example", "3128").password, nullptr);
    EXPECT_TRUE(proxy("", "x").address.isEmpty());
    const std::pair<const char*, const char*> rows[] = {
        {"proxy.example", ""},  {"proxy.example", "0"},           {"proxy.example", "65536"},
        {"proxy.example", "x"}, {"http://proxy.example", "3128"}, {"a b", "3128"}};
    for (const auto& [name, port] : rows) {
        EXPECT_EQ(
            failureOf([&, &host = name, &number = port] { return proxy(host, number); }).cause,
            "misconfigured")
            << name << ' ' << port;
    }
}

TEST(HttpAddress, otherThanPlainHttpAddresses_areRefused)
{
    for (const char* address :
         {"", "ca.example", "ftp://ca.example/", "file:///etc/passwd", "https://",
          "https://ada:secret@ca.example/", "https://ca.example/?a=b", "https://ca.example/#a",
          "https://ca.example:99999/", "https://ca.example/%"}) {
        const auto failure =
            failureOf([&] { return httpAddress({}, QString::fromLatin1(address)); });
        EXPECT_EQ(failure.cause, "misconfigured") << address;
        EXPECT_THAT(failure.text, testing::Not(HasSubstr("secret")));
    }
}

TEST_F(ConfigurationFile, secretOfOthers_isNotTaken)
{
    const QString good = put("good", "tuesday-7\r\n");
    EXPECT_STREQ(passwordIn(good).data(), "tuesday-7");
    EXPECT_EQ(passwordIn(good).size(), 9U);
    ASSERT_EQ(::symlink(QFile::encodeName(good).constData(),
                        QFile::encodeName(m_folder.filePath(QStringLiteral("link"))).constData()),
              0);
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(m_folder.filePath(QStringLiteral("pipe"))).constData(), 0600),
        0);
    const std::pair<QString, const char*> rows[] = {
        {put("group", "tuesday-7", 0640), "other users have access"},
        {put("world", "tuesday-7", 0604), "other users have access"},
        {put("empty", ""), "it is empty"},
        {put("newline", "\n"), "it is empty"},
        {put("large", QByteArray(65537, 's')), "larger than 64 KiB"},
        {m_folder.filePath(QStringLiteral("link")), "it is a link"},
        {m_folder.filePath(QStringLiteral("pipe")), "no ordinary file"},
        {m_folder.path(), "no ordinary file"},
        {m_folder.filePath(QStringLiteral("none")), "No such file"},
    };
    for (const auto& [path, told] : rows) {
        const auto failure = failureOf([&, &file = path] { return passwordIn(file); });
        EXPECT_EQ(failure.cause, "misconfigured");
        EXPECT_THAT(failure.text, HasSubstr(told));
        EXPECT_THAT(failure.text + failure.cure, testing::Not(HasSubstr("tuesday")));
    }
}

TEST_F(ConfigurationFile, secretOfAnotherUser_isNotTaken)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file away";
    }
    const QString path = put("given", "tuesday-7");
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    EXPECT_THAT(failureOf([&] { return passwordIn(path); }).text,
                HasSubstr("belongs to another user"));
}
