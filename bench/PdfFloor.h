#pragma once

#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/report/Document.h"
#include "platform/report/Output.h"
#include "platform/report/Renderer.h"

// What the report benchmarks measure against: the texts of a document drawn at their places with
// QPainter straight onto a QPdfWriter.
namespace bench {

inline void floorPdf(const qv::report::Document& doc, const QString& path) {
    using qv::report::Primitive;
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageLayout(qv::report::pageLayoutOf(doc.pages.front()));
    QPainter p(&writer);
    const double s = writer.resolution() / 25.4;
    for (size_t i = 0; i < doc.pages.size(); ++i) {
        if (i > 0) writer.newPage();
        for (const Primitive& prim : doc.pages[i].items) {
            if (prim.kind != Primitive::Kind::Text) continue;
            p.setFont(qv::report::qtFont(prim.font));
            p.drawText(QRectF(prim.rect.left() * s, prim.rect.top() * s, prim.rect.width() * s,
                              prim.rect.height() * s),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                       prim.text);
        }
    }
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The medians, in ms, of the engine's job and of the floor drawing the reference document, run
// in turn after two warm-up rounds.
inline std::pair<double, double> timeAgainstFloor(const std::function<void()>& engine,
                                                  const qv::report::Document& reference,
                                                  const QString& floorPath, int runs = 21) {
    std::vector<double> e, f;
    for (int i = 0; i < runs + 2; ++i) {
        QElapsedTimer t;
        t.start();
        engine();
        const double te = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        floorPdf(reference, floorPath);
        const double tf = double(t.nsecsElapsed()) / 1e6;
        if (i < 2) continue;
        e.push_back(te);
        f.push_back(tf);
    }
    return {median(e), median(f)};
}

}  // namespace bench
