#include "ui/CompSettings.h"

#include <stdexcept>

namespace {

using K = TSettingKey;

const QString kConfig = QStringLiteral("Config");
const QString kImages = QStringLiteral("ImagesSystem");
const QString kShapes = QStringLiteral("ShapeColors");
const QString kReportDoc = QStringLiteral("*");

std::vector<TSettingKey> buildKeys() {
    std::vector<TSettingKey> keys;
    auto add = [&](const QString& section, const char* key, K::Kind kind, QVariant def,
                   const char* meaning) {
        keys.push_back(
            {section, QString::fromLatin1(key), kind, std::move(def), QString::fromUtf8(meaning)});
    };
    const QString none;

    // Config: general settings.
    add(kConfig, "AlertProgUpdate", K::Boolean, true, "the update alert is shown");
    add(kConfig, "AlertStock", K::Boolean, true, "the stock alerts are shown");
    add(kConfig, "ConfigImp", K::Integer, 0,
        "output of the reports (choice of the printing option)");
    add(kConfig, "CriaIcon", K::Text, none,
        "empty until the desktop shortcut exists; \"Não\" afterwards");
    add(kConfig, "CurrencyPosic", K::Text, none,
        "position of the currency symbol: \"0\" before the amount, any other value after it");
    add(kConfig, "CurrencySimbol", K::Text, none,
        "currency symbol of amounts; empty uses the system currency symbol");
    add(kConfig, "DBKey", K::Text, none,
        "key of the database file; empty means the built-in key, x'<64 hex digits>' a raw key");
    add(kConfig, "DBPath", K::Text, none,
        "full path of the database file last opened on this machine");
    add(kConfig, "DateFormat", K::Text, none,
        "date format of the program's texts and date fields; empty means \"dd/MM/yyyy\"");
    add(kConfig, "Email", K::Text, none,
        "administrator e-mail typed when user control is switched on; handed to the initial login "
        "at the next start and cleared");
    add(kConfig, "ExportArquivo", K::Text, none, "file of the last advanced export of a table");
    add(kConfig, "ExportFormato", K::Integer, 0,
        "format of the last advanced export: 0 CSV, 1 HTML, 2 XML, 3 XLSX, 4 XLS, 5 PDF");
    add(kConfig, "IncPass", K::Text, none,
        "logoff mode: \"0\" login at every operation, \"1\" login at start only, empty no user "
        "control; "
        "mirror of the mode a database with user control keeps itself");
    add(kConfig, "IncPermiss", K::Text, none,
        "\"55\" once the grant of all main-menu rights has run; empty or at most \"54\" repeats it "
        "at the next start");
    add(kConfig, "InitialLogin", K::Text, QStringLiteral("gestor"),
        "login of the user created when the database has none (six lower-case letters)");
    add(kConfig, "InitialPassword", K::Text, QStringLiteral("gestor"),
        "first password of that login, which must change it at the first login");
    add(kConfig, "Lang", K::Text, none,
        "interface language as the index of its column; empty means 18");
    add(kConfig, "Logo", K::Text, none,
        "full path of the logo picture; empty means the stored logo");
    add(kConfig, "ModelIcon", K::Integer, 0,
        "style of the room tiles: 0 classic, 1 new model, 2 custom");
    add(kConfig, "NewACBrDLL", K::Integer, 0, "version counter of the boleto library file");
    add(kConfig, "NewCAPICOM", K::Integer, 0,
        "version counter of the certificate offer; \"2\" once offered");
    add(kConfig, "NewCBXDLL", K::Integer, 0,
        "version counter of the boleto engine library file; \"4\" after the start-up clean-up");
    add(kConfig, "NewHelp", K::Integer, 0,
        "version counter of the help files; \"21\" once written");
    add(kConfig, "NewLang", K::Integer, 0, "version stamp of the translation dictionary");
    add(kConfig, "NewLIBMail", K::Integer, 0,
        "version counter of the mail libraries; \"3\" after the start-up clean-up");
    add(kConfig, "NewTranslateDLL", K::Integer, 0,
        "version counter of the machine-translation library file");
    add(kConfig, "PathExpFiscSist", K::Text, none,
        "folder of the spreadsheet exports for the fiscal systems");
    add(kConfig, "ResizeForms", K::Integer, 0, "screen fitting of the windows: 0 on, 1 off");
    add(kConfig, "RoomIconSize", K::Integer, 0, "size of the room tiles: 0 normal, 1 large");
    add(kConfig, "SearchFech", K::Integer, 0,
        "search window of closed stays: 0 standard, 1 simplified");
    add(kConfig, "SearchHosp", K::Integer, 0, "search window of guests: 0 standard, 1 simplified");
    // The mail account and the web addresses: empty until set, and nothing is sent while empty.
    add(kConfig, "SmtpHost", K::Text, none, "mail server of the program's own mailer; empty: off");
    add(kConfig, "SmtpPorta", K::Integer, 465, "port of the mail server");
    add(kConfig, "SmtpSeguranca", K::Integer, 0, "TLS of the mail server: 0 implicit, 1 STARTTLS");
    add(kConfig, "SmtpUsuario", K::Text, none, "user name on the mail server");
    add(kConfig, "SmtpSenha", K::Text, none,
        "password on the mail server, sealed with AES-256-GCM under the key file mail.key");
    add(kConfig, "SmtpRemetente", K::Text, none, "address the program's mail is sent from");
    add(kConfig, "SmtpNomeRemetente", K::Text, none, "display name of that address");
    add(kConfig, "CAArquivo", K::Text, none,
        "PEM file of authorities trusted besides the system's, for mail and web");
    add(kConfig, "EnderecoSite", K::Text, none, "the maker's web site; empty: no link");
    add(kConfig, "EmailSuporte", K::Text, none,
        "the maker's support address; empty: no support mail");
    add(kConfig, "EnderecoCEP", K::Text, none,
        "postal-code service (https address taking the query key cep); empty: no lookup");
    add(kConfig, "EnderecoEncurtador", K::Text, none,
        "address shortener (taking the query key url); empty: addresses are shown whole");
    add(kConfig, "EnderecoAtualizacao", K::Text, none,
        "https folder of the update manifest and package; empty: no update check");
    add(kConfig, "EnderecoAjuda", K::Text, none, "the web help; empty: the local English help");
    add(kConfig, "Skin", K::Text, none, "\"Ativo\" when the skin (style sheet) is switched on");
    add(kConfig, "SkinPath", K::Text, none, "full path of the skin (style sheet) file");
    add(kConfig, "SoftPath", K::Text, none,
        "the program's folder (with its trailing separator) recorded at the first start");

    // ImagesSystem: the custom image set of the room tiles. Flags are "-1"/"0"; the suffix 1 to 5
    // names a room state (free, occupied, reserved, free being cleaned, occupied being cleaned).
    const QString black = QStringLiteral("clBlack");
    const QString white = QStringLiteral("clWhite");
    add(kImages, "MPortas", K::Integer, 0, "door model: 0 classic, 1 new model, 2 custom");
    add(kImages, "CPersSel", K::Boolean, false, "each state customised separately");
    add(kImages, "CBPersSel", K::Integer, 0, "position selected in the state list");
    for (int n = 0; n <= 5; ++n) {
        const QByteArray suffix = n ? QByteArray::number(n) : QByteArray();
        const char* scope = n ? "per state" : "common";
        auto keyName = [&](const char* base) { return QByteArray(base) + suffix; };
        add(kImages, keyName("BPorta").constData(), K::Colour, black,
            (QByteArray("door colour, ") + scope).constData());
        add(kImages, keyName("CBordas").constData(), K::Boolean, n != 0,
            (QByteArray("border on, ") + scope).constData());
        add(kImages, keyName("CBBordas").constData(), K::Integer, 0,
            (QByteArray("border shape (0 square, 1 rounded corners, 2 circle), ") + scope)
                .constData());
        add(kImages, keyName("BBordas").constData(), K::Colour, black,
            (QByteArray("border colour, ") + scope).constData());
        add(kImages, keyName("CFundo").constData(), K::Boolean, n != 0,
            (QByteArray("background on, ") + scope).constData());
        add(kImages, keyName("BFundo").constData(), K::Colour, white,
            (QByteArray("background colour, ") + scope).constData());
    }
    for (const char* icon : {"Chave", "ChaveCadeado", "Data", "Time", "Res", "Hosp", "Hosps"}) {
        add(kImages, (QByteArray("M") + icon).constData(), K::Integer, 0,
            "icon model: 0 classic, 1 new model, 2 custom colour");
        add(kImages, (QByteArray("B") + icon).constData(), K::Colour, black, "icon colour");
    }

    // ShapeColors: the legend colours of the occupancy map.
    add(kShapes, "MapShapeLV", K::Colour, QStringLiteral("$00FFFFD5"),
        "free halves and the grid background");
    add(kShapes, "MapShapeOcup", K::Colour, QStringLiteral("$00181C3D"), "open stays");
    add(kShapes, "MapShapeRes", K::Colour, QStringLiteral("$004080FF"), "reservations");
    add(kShapes, "MapShapeEx", K::Colour, QStringLiteral("$004A4AFF"), "expired stays");
    add(kShapes, "MapShapeRC", K::Colour, QStringLiteral("clRed"), "overlaps");
    add(kShapes, "MapShapeML", K::Colour, QStringLiteral("clYellow"), "cleaning");
    add(kShapes, "MapShapeCH", K::Colour, QStringLiteral("$00B9C9E3"), "closed stays");

    // One section per report document, named after the document.
    add(kReportDoc, "CFPath", K::Text, none, "full path of the document's personal layout file");
    return keys;
}

bool isFixedSection(const QString& section) {
    return section == kConfig || section == kImages || section == kShapes;
}

}  // namespace

CompSettings::CompSettings() : Part(this) {}
CompSettings::~CompSettings() = default;

const std::vector<TSettingKey>& CompSettings::SettingsKeys() {
    static const std::vector<TSettingKey> keys = buildKeys();
    return keys;
}

const TSettingKey* CompSettings::FindSettingKey(const QString& section, const QString& key) {
    const QString wanted = isFixedSection(section) ? section : kReportDoc;
    if (section.isEmpty()) return nullptr;
    for (const TSettingKey& k : SettingsKeys())
        if (k.section == wanted && k.key == key) return &k;
    return nullptr;
}

QVariant CompSettings::ReadSetting(const QString& section, const QString& key) const {
    const TSettingKey* k = FindSettingKey(section, key);
    if (!k)
        throw std::invalid_argument(
            QStringLiteral("Unknown settings key %1/%2").arg(section, key).toStdString());
    switch (k->kind) {
        case TSettingKey::Integer:
            return RegIniCtrl.readInteger(section, key, k->def.toInt());
        case TSettingKey::Boolean:
            return RegIniCtrl.readBool(section, key, k->def.toBool());
        case TSettingKey::Text:
        case TSettingKey::Colour:
            break;
    }
    return RegIniCtrl.readString(section, key, k->def.toString());
}

QString CompSettings::ConfigText(const QString& key) const {
    return ReadSetting(kConfig, key).toString();
}

int CompSettings::ConfigInt(const QString& key) const {
    return ReadSetting(kConfig, key).toInt();
}

bool CompSettings::ConfigBool(const QString& key) const {
    return ReadSetting(kConfig, key).toBool();
}

void CompSettings::WriteSetting(const QString& section, const QString& key, const QVariant& value) {
    const TSettingKey* k = FindSettingKey(section, key);
    if (!k)
        throw std::invalid_argument(
            QStringLiteral("Unknown settings key %1/%2").arg(section, key).toStdString());
    if (k->kind == TSettingKey::Boolean && value.metaType().id() == QMetaType::Bool) {
        const bool on = value.toBool();
        const QString trueText = section == kImages ? QStringLiteral("-1") : QStringLiteral("1");
        RegIniCtrl.writeString(section, key, on ? trueText : QStringLiteral("0"));
        return;
    }
    RegIniCtrl.writeString(section, key, value.toString());
}
