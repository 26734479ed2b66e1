#include <freexl.h>

#include <QFile>
#include <QFileInfo>

#include "platform/xls/Xls.h"

namespace qv::xls {
namespace {

QString freexlError(int code) {
    switch (code) {
        case FREEXL_FILE_NOT_FOUND:
            return QStringLiteral("the file does not exist");
        case FREEXL_INSUFFICIENT_MEMORY:
            return QStringLiteral("out of memory");
        case FREEXL_INVALID_CFBF_HEADER:
        case FREEXL_CFBF_READ_ERROR:
        case FREEXL_CFBF_SEEK_ERROR:
        case FREEXL_INVALID_MINI_STREAM:
        case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
        case FREEXL_CFBF_INVALID_SIGNATURE:
        case FREEXL_CFBF_INVALID_SECTOR_SIZE:
        case FREEXL_CFBF_EMPTY_FAT_CHAIN:
        case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
            return QStringLiteral(
                "not an Excel 97-2003 workbook (the container is damaged or of another kind)");
        case FREEXL_BIFF_INVALID_BOF:
        case FREEXL_BIFF_INVALID_SST:
        case FREEXL_BIFF_ILLEGAL_SST_INDEX:
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        case FREEXL_BIFF_ILLEGAL_SHEET_INDEX:
        case FREEXL_BIFF_UNSELECTED_SHEET:
        case FREEXL_ILLEGAL_CELL_ROW_COL:
        case FREEXL_ILLEGAL_RK_VALUE:  // also the MULRK code
        case FREEXL_CRAFTED_FILE:
            return QStringLiteral("the workbook's records are damaged");
        case FREEXL_UNSUPPORTED_CHARSET:
        case FREEXL_INVALID_CHARACTER:
            return QStringLiteral("the workbook's text encoding cannot be read");
        default:
            return QStringLiteral("cannot read the workbook (error %1)").arg(code);
    }
}

// Closes the handle in every case.
struct Handle {
    const void* h = nullptr;
    ~Handle() {
        if (h) freexl_close(h);
    }
};

}  // namespace

const Cell& SheetData::cell(int row, int column) const {
    static const Cell empty;
    if (row < 0 || row >= int(cells.size()) || column < 0 || column >= int(cells[row].size()))
        return empty;
    return cells[row][column];
}

std::optional<std::vector<SheetData>> readWorkbook(const QString& path, QString* error) {
    auto fail = [&](const QString& why) -> std::optional<std::vector<SheetData>> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!QFileInfo(path).isFile()) return fail(QStringLiteral("the file does not exist"));

    Handle handle;
    const QByteArray name = QFile::encodeName(path);
    int rc = freexl_open(name.constData(), &handle.h);
    if (rc != FREEXL_OK) return fail(freexlError(rc));

    unsigned int sheetCount = 0;
    rc = freexl_get_info(handle.h, FREEXL_BIFF_SHEET_COUNT, &sheetCount);
    if (rc != FREEXL_OK) return fail(freexlError(rc));

    std::vector<SheetData> sheets;
    for (unsigned short s = 0; s < sheetCount; ++s) {
        SheetData sheet;
        const char* sheetName = nullptr;
        if (freexl_get_worksheet_name(handle.h, s, &sheetName) == FREEXL_OK && sheetName)
            sheet.name = QString::fromUtf8(sheetName);
        rc = freexl_select_active_worksheet(handle.h, s);
        if (rc != FREEXL_OK) return fail(freexlError(rc));
        unsigned int rows = 0;
        unsigned short columns = 0;
        rc = freexl_worksheet_dimensions(handle.h, &rows, &columns);
        if (rc != FREEXL_OK) return fail(freexlError(rc));
        sheet.rows = int(rows);
        sheet.columns = int(columns);
        sheet.cells.assign(rows, std::vector<Cell>(columns));
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                rc = freexl_get_cell_value(handle.h, r, c, &v);
                if (rc != FREEXL_OK) return fail(freexlError(rc));
                Cell& cell = sheet.cells[r][c];
                switch (v.type) {
                    case FREEXL_CELL_INT:
                        cell = Cell::ofNumber(v.value.int_value);
                        break;
                    case FREEXL_CELL_DOUBLE:
                        cell = Cell::ofNumber(v.value.double_value);
                        break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME:
                        cell = Cell::ofText(
                            QString::fromUtf8(v.value.text_value ? v.value.text_value : ""));
                        break;
                    default:
                        break;  // empty
                }
            }
        }
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

}  // namespace qv::xls
