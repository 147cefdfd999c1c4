// Where a host session comes from: the settings file (defaults, the user's or the
// machine's, a written file, bad values) and the command line.

#include "contracts/host_framework.h"
#include "framework/session.h"
#include "host/command_line.h"
#include "host/host_settings.h"
#include "tests/support/error_of.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString writeFile(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath("apurfat-host.ini");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(text);
    return path;
}

} // namespace

class TstHostSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void withoutAFileEveryValueIsItsDefault();
    void theUsersFileComesBeforeTheMachines_data();
    void theUsersFileComesBeforeTheMachines();
    void aNamedFileMustExist();
    void aWrittenFileIsRead();
    void emptyValuesTakeTheirDefaults();
    void aPasswordIsKeptOnlyInAFileNoOneElseReads();
    void badValuesAreRefusedByName_data();
    void badValuesAreRefusedByName();
    void commandLineNamesTheSessionsSource();
    void versionIsAnsweredWithoutASession();
    void commandLineRefusesBadUsage_data();
    void commandLineRefusesBadUsage();
};

void TstHostSettings::withoutAFileEveryValueIsItsDefault() {
    QTemporaryDir dir;
    const HostSettings s = readHostSettings(dir.filePath("none.ini"), false);
    QCOMPARE(s.login, QString());
    QCOMPARE(s.password, QString());
    QCOMPARE(s.webUrl, QStringLiteral("127.0.0.1"));
    QCOMPARE(s.webPort, 52000);
    QCOMPARE(s.tlsCaFile, QString());
    QCOMPARE(s.tlsFingerprint, QString());
    QCOMPARE(s.programFolder, QString());
    QCOMPARE(s.registryFile, defaultRegistryFile());
    QVERIFY(s.registryFile.endsWith("/HKEY_LOCAL_MACHINE.ini"));
    QCOMPARE(s.databaseDriver, QStringLiteral("QSQLITE"));
    QCOMPARE(s.databaseName, QString());
}

void TstHostSettings::theUsersFileComesBeforeTheMachines_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("user");
    QTest::addColumn<bool>("machine");
    QTest::addColumn<QString>("expected"); // "user" or "machine"
    for (const char* name : {"apurfat-host.ini", "HKEY_LOCAL_MACHINE.ini"}) {
        QTest::addRow("%s: neither", name) << name << false << false << "user";
        QTest::addRow("%s: the machine's", name) << name << false << true << "machine";
        QTest::addRow("%s: both", name) << name << true << true << "user";
        QTest::addRow("%s: the user's", name) << name << true << false << "user";
    }
}

void TstHostSettings::theUsersFileComesBeforeTheMachines() {
    QFETCH(QString, name);
    QFETCH(bool, user);
    QFETCH(bool, machine);
    QFETCH(QString, expected);

    // The application's part of a configuration path (organization and application).
    const QString own =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .relativeFilePath(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    QTemporaryDir machineRoot;
    const QString machineFile = QDir(machineRoot.filePath(own)).filePath(name);
    const QString userFile =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(name);
    const auto touch = [](const QString& file) {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        return f.open(QIODevice::WriteOnly);
    };
    if (machine)
        QVERIFY(touch(machineFile));
    if (user)
        QVERIFY(touch(userFile));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(machineRoot.path()));
    const QString found =
        name == QLatin1String("apurfat-host.ini") ? defaultSettingsFile() : defaultRegistryFile();
    qunsetenv("XDG_CONFIG_DIRS");
    QFile::remove(userFile);
    QCOMPARE(found, expected == QLatin1String("user") ? userFile : machineFile);
}

void TstHostSettings::aNamedFileMustExist() {
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.ini");
    const QString error = errorOf([&] { readHostSettings(missing, true); });
    QVERIFY2(error.contains(missing) && error.contains("não existe"), qPrintable(error));
}

void TstHostSettings::aWrittenFileIsRead() {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "[Login]\n"
                                        "Usuario=maria\n"
                                        "FiliProc=0002\n"
                                        "ModuFili=true\n"
                                        "[Servidor]\n"
                                        "WebURL=apl.corvana.local\n"
                                        "WebPort=6120\n"
                                        "TempoResposta=15\n"
                                        "CertificadoCA=certs/ca.pem\n"
                                        "ImpressaoDigital=AB:CD:" +
                                            QByteArray(60, 'e') +
                                            "\n"
                                            "[Programa]\n"
                                            "PastaProgramas=bin\n"
                                            "ArquivoRegistro=/etc/corvana/HKLM.ini\n"
                                            "[BancoDados]\n"
                                            "Nome=dados/suite.sqlite\n");
    const HostSettings s = readHostSettings(path, true);
    QCOMPARE(s.login, QStringLiteral("maria"));
    QCOMPARE(s.password, QString());
    QCOMPARE(s.webUrl, QStringLiteral("apl.corvana.local"));
    QCOMPARE(s.webPort, 6120);
    QCOMPARE(s.replyTimeoutMs, 15000);
    QCOMPARE(s.tlsCaFile, dir.filePath("certs/ca.pem"));
    // The form Qt computes: lower case, no separators.
    QCOMPARE(s.tlsFingerprint, QStringLiteral("abcd") + QString(60, u'e'));
    // The login's branches are the server's answer, whatever the file says.
    HostSession session;
    applyToSession(s, session);
    QCOMPARE(session.filiProc, QString());
    QVERIFY(!session.moduFili);
    QCOMPARE(session.login, QStringLiteral("maria"));
    QCOMPARE(session.tlsCaFile, s.tlsCaFile);
    QCOMPARE(session.replyTimeoutMs, 15000);
    // Relative paths are the settings file's neighbours.
    QCOMPARE(s.programFolder, dir.filePath("bin"));
    QCOMPARE(s.registryFile, QStringLiteral("/etc/corvana/HKLM.ini"));
    QCOMPARE(s.databaseName, dir.filePath("dados/suite.sqlite"));
}

void TstHostSettings::emptyValuesTakeTheirDefaults() {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "[Login]\nUsuario=\n"
                                        "[Servidor]\nWebURL=  \nWebPort=\nImpressaoDigital=\n"
                                        "TempoResposta=\n"
                                        "[Programa]\nArquivoRegistro=\n");
    const HostSettings s = readHostSettings(path, true);
    QCOMPARE(s.login, QString());
    QCOMPARE(s.tlsFingerprint, QString());
    QCOMPARE(s.webUrl, QStringLiteral("127.0.0.1"));
    QCOMPARE(s.webPort, 52000);
    QCOMPARE(s.replyTimeoutMs, 60000);
    QCOMPARE(s.registryFile, defaultRegistryFile());
}

void TstHostSettings::aPasswordIsKeptOnlyInAFileNoOneElseReads() {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "[Login]\nUsuario=robo\nSenha=\" senha, com espaço\"\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const QString error = errorOf([&] { readHostSettings(path, true); });
    QVERIFY2(error.contains(path) && error.contains("chmod 600"), qPrintable(error));

    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const HostSettings s = readHostSettings(path, true);
    QCOMPARE(s.login, QStringLiteral("robo"));
    // Quoted, as written: commas and spaces included.
    QCOMPARE(s.password, QStringLiteral(" senha, com espaço"));

    // So is the password of a server database written into its address.
    const QString database = writeFile(dir, "[BancoDados]\nDriver=QPSQL\n"
                                            "Nome=postgresql://clerk:segredo@dbhost/apurfat\n");
    QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QVERIFY(errorOf([&] { readHostSettings(database, true); }).contains("chmod 600"));
    QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(readHostSettings(database, true).databaseName,
             QStringLiteral("postgresql://clerk:segredo@dbhost/apurfat"));
}

void TstHostSettings::badValuesAreRefusedByName_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("named");
    QTest::newRow("port not a number") << QByteArray("[Servidor]\nWebPort=abc\n") << "WebPort";
    QTest::newRow("port zero") << QByteArray("[Servidor]\nWebPort=0\n") << "WebPort";
    QTest::newRow("port too high") << QByteArray("[Servidor]\nWebPort=70000\n") << "WebPort";
    QTest::newRow("reply time not a number")
        << QByteArray("[Servidor]\nTempoResposta=um minuto\n") << "TempoResposta";
    QTest::newRow("reply time zero")
        << QByteArray("[Servidor]\nTempoResposta=0\n") << "TempoResposta";
    QTest::newRow("reply time over an hour")
        << QByteArray("[Servidor]\nTempoResposta=3601\n") << "TempoResposta";
    QTest::newRow("fingerprint too short")
        << QByteArray("[Servidor]\nImpressaoDigital=ab:cd\n") << "ImpressaoDigital";
    QTest::newRow("fingerprint not hex")
        << QByteArray("[Servidor]\nImpressaoDigital=" + QByteArray(64, 'g') + "\n")
        << "ImpressaoDigital";
}

void TstHostSettings::badValuesAreRefusedByName() {
    QFETCH(QByteArray, text);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString path = writeFile(dir, text);
    const QString error = errorOf([&] { readHostSettings(path, true); });
    const QString value = QString::fromUtf8(text.mid(text.indexOf('=') + 1).trimmed());
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY2(error.contains(named), qPrintable(error));
    QVERIFY2(error.contains("\"" + value + "\""), qPrintable(error));
}

void TstHostSettings::commandLineNamesTheSessionsSource() {
    HostOptions o = parseHostOptions({"apurfat-host", "--settings", "/etc/corvana/host.ini"});
    QCOMPARE(o.settingsFile, QStringLiteral("/etc/corvana/host.ini"));
    QVERIFY(!o.demo);

    o = parseHostOptions({"apurfat-host", "--demo", "--demo-dir", "/tmp/d", "--server", "/x/s"});
    QVERIFY(o.demo);
    QCOMPARE(o.demoFolder, QStringLiteral("/tmp/d"));
    QCOMPARE(o.serverExecutable, QStringLiteral("/x/s"));
    QCOMPARE(o.settingsFile, QString());
}

void TstHostSettings::versionIsAnsweredWithoutASession() {
    const HostOptions o = parseHostOptions({"apurfat-host", "--version"});
    QVERIFY(o.answered);
    QVERIFY(!o.demo);
}

void TstHostSettings::commandLineRefusesBadUsage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unknown option") << QStringList{"apurfat-host", "--dmeo"} << "dmeo";
    QTest::newRow("missing value") << QStringList{"apurfat-host", "--settings"} << "inválida";
    QTest::newRow("stray argument") << QStringList{"apurfat-host", "demo"} << "demo";
    QTest::newRow("demo with settings")
        << QStringList{"apurfat-host", "--demo", "--settings", "x.ini"} << "juntos";
    QTest::newRow("demo folder without demo")
        << QStringList{"apurfat-host", "--demo-dir", "/tmp/d"} << "--demo";
}

void TstHostSettings::commandLineRefusesBadUsage() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const QString error = errorOf([&] { parseHostOptions(arguments); });
    QVERIFY2(error.contains(expected), qPrintable(error));
}

QTEST_GUILESS_MAIN(TstHostSettings)
#include "tst_host_settings.moc"
