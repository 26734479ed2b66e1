#include <gtest/gtest.h>

#include <QSet>

#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/TestEnv.h"

namespace {
class SettingsKeys : public ::testing::Test {
protected:
    TComponentes comp;
    TDM dm;
};
const QString kConfig = QStringLiteral("Config");
}  // namespace

TEST_F(SettingsKeys, EveryKeyReadsItsDefaultOnACleanMachine) {
    ASSERT_TRUE(comp.RegIniCtrl.sections().isEmpty());
    QSet<QString> seen;
    for (const TSettingKey& k : CompSettings::SettingsKeys()) {
        const QString section =
            k.section == QLatin1String("*") ? QStringLiteral("FichaHospede") : k.section;
        const QString id = section + QLatin1Char('/') + k.key;
        EXPECT_FALSE(seen.contains(id)) << "listed twice: " << qPrintable(id);
        seen.insert(id);
        const QVariant v = comp.ReadSetting(section, k.key);
        EXPECT_EQ(v, k.def) << qPrintable(id);
        const int expectedType = k.kind == TSettingKey::Integer   ? QMetaType::Int
                                 : k.kind == TSettingKey::Boolean ? QMetaType::Bool
                                                                  : QMetaType::QString;
        EXPECT_EQ(v.metaType().id(), expectedType) << qPrintable(id);
        EXPECT_FALSE(k.meaning.isEmpty()) << qPrintable(id);
    }
    // Reading writes nothing.
    EXPECT_TRUE(comp.RegIniCtrl.sections().isEmpty());
}

TEST_F(SettingsKeys, TheTableHoldsEveryKeyWithItsDefault) {
    const QStringList config = {"AlertProgUpdate",
                                "AlertStock",
                                "ConfigImp",
                                "CriaIcon",
                                "CurrencyPosic",
                                "CurrencySimbol",
                                "DBKey",
                                "DBPath",
                                "DateFormat",
                                "Email",
                                "ExportArquivo",
                                "ExportFormato",
                                "IncPass",
                                "IncPermiss",
                                "InitialLogin",
                                "InitialPassword",
                                "Lang",
                                "Logo",
                                "ModelIcon",
                                "NewACBrDLL",
                                "NewCAPICOM",
                                "NewCBXDLL",
                                "NewHelp",
                                "NewLang",
                                "NewLIBMail",
                                "NewTranslateDLL",
                                "PathExpFiscSist",
                                "ResizeForms",
                                "RoomIconSize",
                                "SearchFech",
                                "SearchHosp",
                                "Skin",
                                "SkinPath",
                                "SoftPath",
                                "SmtpHost",
                                "SmtpPorta",
                                "SmtpSeguranca",
                                "SmtpUsuario",
                                "SmtpSenha",
                                "SmtpRemetente",
                                "SmtpNomeRemetente",
                                "CAArquivo",
                                "EnderecoSite",
                                "EmailSuporte",
                                "EnderecoCEP",
                                "EnderecoEncurtador",
                                "EnderecoAtualizacao",
                                "EnderecoAjuda"};
    QStringList listed;
    for (const TSettingKey& k : CompSettings::SettingsKeys())
        if (k.section == kConfig) listed << k.key;
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()),
              QSet<QString>(config.begin(), config.end()));

    const struct {
        const char* section;
        const char* key;
        QVariant def;
    } defaults[] = {
        {"Config", "AlertProgUpdate", true},
        {"Config", "AlertStock", true},
        {"Config", "NewCBXDLL", 0},
        {"Config", "DateFormat", QString()},
        {"Config", "Skin", QString()},
        {"Config", "InitialLogin", QStringLiteral("gestor")},
        {"Config", "InitialPassword", QStringLiteral("gestor")},
        {"ImagesSystem", "MPortas", 0},
        {"ImagesSystem", "CBordas", false},
        {"ImagesSystem", "CBordas3", true},
        {"ImagesSystem", "CFundo5", true},
        {"ImagesSystem", "BPorta2", QStringLiteral("clBlack")},
        {"ImagesSystem", "BFundo", QStringLiteral("clWhite")},
        {"ImagesSystem", "MHosps", 0},
        {"ImagesSystem", "BChaveCadeado", QStringLiteral("clBlack")},
        {"ShapeColors", "MapShapeLV", QStringLiteral("$00FFFFD5")},
        {"ShapeColors", "MapShapeOcup", QStringLiteral("$00181C3D")},
        {"ShapeColors", "MapShapeRes", QStringLiteral("$004080FF")},
        {"ShapeColors", "MapShapeEx", QStringLiteral("$004A4AFF")},
        {"ShapeColors", "MapShapeRC", QStringLiteral("clRed")},
        {"ShapeColors", "MapShapeML", QStringLiteral("clYellow")},
        {"ShapeColors", "MapShapeCH", QStringLiteral("$00B9C9E3")},
        {"FichaHospede", "CFPath", QString()},
    };
    for (const auto& d : defaults)
        EXPECT_EQ(comp.ReadSetting(QLatin1String(d.section), QLatin1String(d.key)), d.def)
            << d.section << "/" << d.key;
}

TEST_F(SettingsKeys, StoredValuesFollowTheReadingRules) {
    comp.RegIniCtrl.writeString(kConfig, QStringLiteral("NewCBXDLL"), QStringLiteral("x"));
    comp.RegIniCtrl.writeString(kConfig, QStringLiteral("NewHelp"), QStringLiteral("21"));
    comp.RegIniCtrl.writeString(kConfig, QStringLiteral("AlertProgUpdate"), QStringLiteral("0"));
    comp.RegIniCtrl.writeString(kConfig, QStringLiteral("AlertStock"), QStringLiteral("abc"));
    comp.RegIniCtrl.writeString(kConfig, QStringLiteral("DateFormat"), QString());
    comp.RegIniCtrl.writeString(QStringLiteral("ImagesSystem"), QStringLiteral("CFundo"),
                                QStringLiteral("-1"));
    EXPECT_EQ(comp.ConfigInt(QStringLiteral("NewCBXDLL")), 0);  // not a number: the default
    EXPECT_EQ(comp.ConfigInt(QStringLiteral("NewHelp")), 21);
    EXPECT_FALSE(comp.ConfigBool(QStringLiteral("AlertProgUpdate")));
    EXPECT_TRUE(comp.ConfigBool(QStringLiteral("AlertStock")));  // unreadable flag: the default
    EXPECT_EQ(comp.ConfigText(QStringLiteral("DateFormat")), QString());
    EXPECT_TRUE(
        comp.ReadSetting(QStringLiteral("ImagesSystem"), QStringLiteral("CFundo")).toBool());

    comp.WriteSetting(QStringLiteral("ImagesSystem"), QStringLiteral("CPersSel"), true);
    comp.WriteSetting(kConfig, QStringLiteral("AlertStock"), false);
    comp.WriteSetting(kConfig, QStringLiteral("IncPermiss"), QStringLiteral("55"));
    EXPECT_EQ(
        comp.RegIniCtrl.readString(QStringLiteral("ImagesSystem"), QStringLiteral("CPersSel")),
        QStringLiteral("-1"));
    EXPECT_EQ(comp.RegIniCtrl.readString(kConfig, QStringLiteral("AlertStock")),
              QStringLiteral("0"));
    EXPECT_EQ(comp.ConfigText(QStringLiteral("IncPermiss")), QStringLiteral("55"));
}

TEST_F(SettingsKeys, AnUnknownKeyIsAnError) {
    EXPECT_THROW(comp.ReadSetting(kConfig, QStringLiteral("Skn")), std::invalid_argument);
    EXPECT_THROW(comp.ReadSetting(QStringLiteral("ShapeColors"), QStringLiteral("MapShapeXX")),
                 std::invalid_argument);
    EXPECT_THROW(comp.WriteSetting(kConfig, QStringLiteral("Nope"), QStringLiteral("1")),
                 std::invalid_argument);
    EXPECT_FALSE(comp.RegIniCtrl.valueExists(kConfig, QStringLiteral("Nope")));
}
