/*
 * Builders for report tests. shape makes a positioned Element of a kind, and text adds an 8-point
 * font on top of it. label, data, calc and sysvar each layer their own fields onto text. band
 * wraps elements in a Band, subReport nests a whole Report, table fills an in-memory dataset row
 * by row, png makes picture bytes, and poppler runs a command-line PDF tool and returns what it
 * printed.
 */
#pragma once

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <memory>
#include <vector>

#include "platform/db/SqlDatasets.h"
#include "platform/report/Model.h"
#include "support/TestEnv.h"

// Small builders for layouts and in-memory data.
namespace rt {

using namespace qv::report;
using qv::db::DataType;

// Decodes as UTF-8, so non-ASCII names and captions stay intact.
inline QString u(const char* s) {
    return QString::fromUtf8(s);
}

// An element of a kind at a place.
inline Element shape(ElementKind kind, const char* name, double x, double y, double w, double h) {
    Element e;
    e.kind = kind;
    e.name = u(name);
    e.x = x;
    e.y = y;
    e.width = w;
    e.height = h;
    return e;
}

inline Element text(ElementKind kind, const char* name, double x, double y, double w, double h) {
    Element e = shape(kind, name, x, y, w, h);
    e.font.size = 8;
    return e;
}

inline Element label(const char* name, double x, double y, double w, double h,
                     const char* caption) {
    Element e = text(ElementKind::Label, name, x, y, w, h);
    e.text = u(caption);
    return e;
}

inline Element data(const char* name, const char* pipeline, const char* field, double x, double y,
                    double w, double h, const char* format = "") {
    Element e = text(ElementKind::DataText, name, x, y, w, h);
    e.pipeline = u(pipeline);
    e.field = u(field);
    e.format = u(format);
    return e;
}

inline Element calc(const char* name, const char* pipeline, const char* field, CalcKind kind,
                    CalcScope scope, double x, double y, const char* group = "",
                    bool lookAhead = false) {
    // Calculated fields always get a fixed 20 by 5 box; the caller chooses only the position.
    Element e = text(ElementKind::Calc, name, x, y, 20, 5);
    e.pipeline = u(pipeline);
    e.field = u(field);
    e.calc = kind;
    e.scope = scope;
    e.group = u(group);
    e.lookAhead = lookAhead;
    return e;
}

// A filled picture of that size, PNG encoded.
inline QByteArray png(QSize size, QColor color) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // Encodes into the byte array through the buffer, so no file is written.
    img.save(&buf, "PNG");
    return bytes;
}

inline Element sysvar(const char* name, SystemVarKind kind, double x, double y, double w,
                      double h) {
    Element e = text(ElementKind::SystemVar, name, x, y, w, h);
    e.variable = kind;
    return e;
}

inline Element subReport(const char* name, double x, double y, double w, double h, Report r) {
    Element e = shape(ElementKind::SubReport, name, x, y, w, h);
    // The nested report is moved into the element, which then owns it.
    e.sub = std::make_unique<Report>(std::move(r));
    return e;
}

inline Band band(BandKind kind, double height, std::vector<Element> elements = {}) {
    Band b;
    b.kind = kind;
    b.height = height;
    b.elements = std::move(elements);
    return b;
}

// An in-memory table with the given columns and rows.
inline std::unique_ptr<qv::db::MemTable> table(const char* name, std::vector<qv::db::FieldDef> defs,
                                               const std::vector<QVariantList>& rows) {
    auto t = std::make_unique<qv::db::MemTable>(u(name));
    t->setFieldDefs(defs);
    t->open();
    for (const QVariantList& r : rows) {
        t->append();
        // Values go to columns by position: the i-th value sets the field named by the i-th
        // definition.
        for (int i = 0; i < r.size(); ++i) t->field(defs[size_t(i)].name).setValue(r[i]);
        t->post();
    }
    // Rewinds to the first row after the appends, so readers start from the beginning.
    t->first();
    return t;
}

// Runs a poppler tool on a file and returns what it printed.
inline QString poppler(const QString& tool, const QStringList& args) {
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty()) {
        // A missing tool adds a non-fatal failure and returns empty text, so the test keeps
        // running.
        ADD_FAILURE() << tool.toStdString()
                      << " is missing: scripts/deps.sh installs poppler-utils";
        return {};
    }
    QProcess p;
    p.start(exe, args);
    // Waits up to 30 seconds; only standard output is returned, and standard error is ignored.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace rt
