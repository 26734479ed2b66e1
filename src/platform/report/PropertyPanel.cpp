/*
 * Builds the designer's property editor, a scroll area whose form rebuild fills for the selected
 * element, or for the designer's current band when no element is selected. Element edits go
 * through change, which passes a labelled mutator and the remembered element name (m_element) to
 * Designer::changeElement. Band and group edits instead copy the layout, modify the copy and hand
 * it to Designer::apply. The form shows values from a copy of the layout taken when it is built,
 * and the editors send each commit straight back to the designer. Small helpers create spin boxes,
 * checkboxes and combo boxes that carry object names.
 */
#include "platform/report/PropertyPanel.h"

#include <QBuffer>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/dialogs/DialogHost.h"
#include "platform/report/DataPanel.h"
#include "platform/report/DesignView.h"
#include "platform/report/Designer.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/Messages.h"
#include "platform/report/Texts.h"

namespace qv::report {

namespace {

// Returns a translated caption for each kind, and an empty string for a value outside the enum.
QString kindCaption(ElementKind k) {
    switch (k) {
        case ElementKind::Label:
            return report::lang("Rótulo");
        case ElementKind::DataText:
            return report::lang("Texto de dados");
        case ElementKind::Calc:
            return report::lang("Soma ou contagem");
        case ElementKind::SystemVar:
            return report::lang("Variável do sistema");
        case ElementKind::Memo:
            return report::lang("Memorando");
        case ElementKind::Picture:
            return report::lang("Imagem");
        case ElementKind::DataPicture:
            return report::lang("Imagem de dados");
        case ElementKind::Line:
            return report::lang("Linha");
        case ElementKind::Rectangle:
            return report::lang("Retângulo");
        case ElementKind::SubReport:
            return report::lang("Sub-relatório");
    }
    return {};
}

// The range is set before the value so the value is not clipped to the default range. With
// keyboard tracking off, valueChanged fires on a committed value rather than on every keystroke,
// and each emission becomes one change in the designer.
QDoubleSpinBox* spin(QWidget* parent, const char* name, double value, double min, double max,
                     const QString& suffix) {
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    s->setDecimals(2);
    s->setSingleStep(1);
    s->setSuffix(suffix);
    s->setValue(value);
    s->setKeyboardTracking(false);
    return s;
}

QCheckBox* check(QWidget* parent, const char* name, const QString& text, bool value) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(value);
    return c;
}

// An index of -1 leaves nothing selected; callers with editable combos then set the text
// themselves.
QComboBox* combo(QWidget* parent, const char* name, const QStringList& items, int current,
                 bool editable = false) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(editable);
    c->addItems(items);
    c->setCurrentIndex(current);
    return c;
}

// A colour chosen in the colour dialog, through the dialog host.
std::optional<QColor> chooseColor(const QColor& initial) {
    // An invalid initial colour opens the dialog on black. Cancelling gives nullopt, and the
    // caller then changes nothing.
    QColorDialog d(initial.isValid() ? initial : QColor(Qt::black));
    d.setObjectName(QStringLiteral("ReportColor"));
    if (dlg::host().exec(d) != QDialog::Accepted) return std::nullopt;
    return d.currentColor();
}

}  // namespace

PropertyPanel::PropertyPanel(Designer& designer, QWidget* parent)
    : QScrollArea(parent), m_designer(designer) {
    setObjectName(QStringLiteral("PropertyPanel"));
    setWidgetResizable(true);
    setMinimumWidth(260);
}

// Sends the mutator to the designer for the element whose name was recorded by the last rebuild,
// with the caption as the change's label.
void PropertyPanel::change(const QString& what, const std::function<void(Element&)>& f) {
    m_designer.changeElement(m_element, f, what);
}

void PropertyPanel::rebuild() {
    // The editors that asked for this may still be running: the old ones go later.
    if (QWidget* old = takeWidget()) old->deleteLater();
    // The old format box belongs to the widget that is about to be deleted, so the pointer is
    // dropped here.
    m_format = nullptr;
    m_inner = new QWidget;
    auto* form = new QFormLayout(m_inner);
    // An empty name means no element is selected, and the band rows are shown instead.
    m_element = m_designer.selected();
    // The Element reference handed to elementRows points into this local copy and is valid only
    // until rebuild returns, so the editors keep copies of values, never the reference.
    Layout copy = m_designer.layout();
    const Layout::Found found = m_element.isEmpty() ? Layout::Found{} : copy.find(m_element);
    if (found.element)
        elementRows(form, *found.element);
    else
        bandRows(form);
    setWidget(m_inner);
}

void PropertyPanel::bandRows(QFormLayout* form) {
    const BandRef ref = m_designer.currentBand();
    Layout copy = m_designer.layout();
    // No report at the current path leaves the form empty.
    Report* r = m_designer.report(copy, m_designer.currentReport());
    if (!r) return;
    Band* band = nullptr;
    Group* group = nullptr;
    // With no break, the last group whose name matches wins.
    for (Group& g : r->groups)
        if (g.name == ref.group) group = &g;
    // Group header and footer kinds use the group's own bands; any other kind, or a group name
    // that matches no group, falls back to r->band.
    if (ref.kind == BandKind::GroupHeader && group)
        band = &group->header;
    else if (ref.kind == BandKind::GroupFooter && group)
        band = &group->footer;
    else
        band = r->band(ref.kind);
    if (!band) return;
    form->addRow(new QLabel(
        QStringLiteral("<b>%1</b>").arg(bandCaption(ref.kind, ref.group).toHtmlEscaped()),
        m_inner));
    auto* height = spin(m_inner, "PropBandHeight", band->height, 0, 2000, QStringLiteral(" mm"));
    form->addRow(report::lang("Altura:"), height);
    // Height goes through setBandHeight directly rather than through changeLayout.
    connect(height, &QDoubleSpinBox::valueChanged, this,
            [this, ref](double v) { m_designer.setBandHeight(ref, v); });
    auto* visible = check(m_inner, "PropBandVisible", report::lang("Visível"), band->visible);
    form->addRow(QString(), visible);
    const QString path = m_designer.currentReport();
    // Each edit fetches a fresh layout, finds the band again by the report path and band reference
    // captured here, and applies the modified copy under the caption given. As a result an edit
    // reaches the report the form was built for even if the designer's current report changes.
    const auto changeLayout = [this, path, ref](
                                  const QString& what,
                                  const std::function<void(Report&, Band&, Group*)>& f) {
        Layout l = m_designer.layout();
        Report* rep = m_designer.report(l, path);
        if (!rep) return;
        Group* g = nullptr;
        for (Group& gr : rep->groups)
            if (gr.name == ref.group) g = &gr;
        Band* b = ref.kind == BandKind::GroupHeader && g   ? &g->header
                  : ref.kind == BandKind::GroupFooter && g ? &g->footer
                                                           : rep->band(ref.kind);
        if (!b) return;
        f(*rep, *b, g);
        m_designer.apply(l, what);
    };
    connect(visible, &QCheckBox::toggled, this, [changeLayout](bool on) {
        changeLayout(report::lang("Visível"), [on](Report&, Band& b, Group*) { b.visible = on; });
    });
    if (group) {
        // The list offers the fields of the report's pipeline, and typed text is committed when
        // editing finishes in the line edit.
        auto* field = combo(m_inner, "PropBreakField",
                            m_designer.dataPanel()->fieldsOf(r->pipeline), -1, true);
        field->setCurrentText(group->breakField);
        form->addRow(report::lang("Campo de quebra:"), field);
        connect(field->lineEdit(), &QLineEdit::editingFinished, this, [changeLayout, field] {
            const QString f = field->currentText();
            changeLayout(report::lang("Campo de quebra"),
                         [f](Report&, Band&, Group* g) { g->breakField = f; });
        });
        auto* newPage = check(m_inner, "PropNewPage", report::lang("Cada grupo em nova página"),
                              group->newPage);
        form->addRow(QString(), newPage);
        connect(newPage, &QCheckBox::toggled, this, [changeLayout](bool on) {
            changeLayout(report::lang("Nova página"),
                         [on](Report&, Band&, Group* g) { g->newPage = on; });
        });
        auto* repeat =
            check(m_inner, "PropReprint", report::lang("Repetir o cabeçalho em cada página"),
                  group->reprintHeader);
        form->addRow(QString(), repeat);
        connect(repeat, &QCheckBox::toggled, this, [changeLayout](bool on) {
            changeLayout(report::lang("Repetir cabeçalho"),
                         [on](Report&, Band&, Group* g) { g->reprintHeader = on; });
        });
    }
}

void PropertyPanel::elementRows(QFormLayout* form, const Element& e) {
    QWidget* w = m_inner;
    auto* name = new QLineEdit(e.name, w);
    name->setObjectName(QStringLiteral("PropName"));
    form->addRow(report::lang("Nome:"), name);
    form->addRow(report::lang("Tipo:"), new QLabel(kindCaption(e.kind), w));
    // The name is trimmed; an empty name or the current one is ignored. A name already used by any
    // element, compared without regard to case, is refused with a message, and the field goes back
    // to the current name.
    connect(name, &QLineEdit::editingFinished, this, [this, name] {
        const QString wanted = name->text().trimmed();
        if (wanted == m_element || wanted.isEmpty()) return;
        if (m_designer.layout().elementNames().contains(wanted, Qt::CaseInsensitive)) {
            notify(QStringLiteral("DesignerNameInUse"),
                   report::lang("O nome \"%1\" já está em uso.").arg(wanted));
            name->setText(m_element);
            return;
        }
        change(report::lang("Nome"), [wanted](Element& el) { el.name = wanted; });
    });

    if (e.kind == ElementKind::Label) {
        auto* text = new QLineEdit(e.text, w);
        text->setObjectName(QStringLiteral("PropText"));
        form->addRow(report::lang("Texto:"), text);
        connect(text, &QLineEdit::editingFinished, this, [this, text] {
            const QString t = text->text();
            change(report::lang("Texto"), [t](Element& el) { el.text = t; });
        });
    } else if (e.kind == ElementKind::Memo) {
        // Memo text is committed only by the "Aplicar texto" button below.
        auto* text = new QPlainTextEdit(e.text, w);
        text->setObjectName(QStringLiteral("PropText"));
        text->setMaximumHeight(120);
        auto* apply = new QPushButton(report::lang("Aplicar texto"), w);
        apply->setObjectName(QStringLiteral("PropApplyText"));
        form->addRow(report::lang("Texto:"), text);
        form->addRow(QString(), apply);
        connect(apply, &QPushButton::clicked, this, [this, text] {
            const QString t = text->toPlainText();
            change(report::lang("Texto"), [t](Element& el) { el.text = t; });
        });
    }

    // A pointer-to-member lets one helper serve x, y, width and height; the row caption is also
    // the change's label, and values range from 0 to 2000 mm.
    const auto geometry = [&](const char* object, const QString& caption, double value,
                              double Element::*member) {
        auto* s = spin(w, object, value, 0, 2000, QStringLiteral(" mm"));
        form->addRow(caption, s);
        connect(s, &QDoubleSpinBox::valueChanged, this, [this, member, caption](double v) {
            change(caption, [member, v](Element& el) { el.*member = v; });
        });
    };
    geometry("PropX", report::lang("Esquerda:"), e.x, &Element::x);
    geometry("PropY", report::lang("Topo:"), e.y, &Element::y);
    geometry("PropWidth", report::lang("Largura:"), e.width, &Element::width);
    geometry("PropHeight", report::lang("Altura:"), e.height, &Element::height);

    // A button that asks a colour and sets it.
    const auto colorButton = [&](const char* object, const QString& caption, const QColor& current,
                                 QColor Element::*member) {
        auto* b = new QPushButton(caption, w);
        b->setObjectName(QString::fromLatin1(object));
        form->addRow(QString(), b);
        connect(b, &QPushButton::clicked, this, [this, current, member] {
            if (const auto c = chooseColor(current))
                change(report::lang("Cor"), [c, member](Element& el) { el.*member = *c; });
        });
    };
    // These kinds get the font, alignment, colour, word-wrap and stretch rows further down.
    const bool textKind = e.kind == ElementKind::Label || e.kind == ElementKind::DataText ||
                          e.kind == ElementKind::Calc || e.kind == ElementKind::SystemVar ||
                          e.kind == ElementKind::Memo;
    DataPanel* data = m_designer.dataPanel();
    if (e.kind == ElementKind::DataText || e.kind == ElementKind::Calc ||
        e.kind == ElementKind::DataPicture) {
        auto* pipe = combo(w, "PropPipeline", data->pipelineNames(), -1, true);
        pipe->setCurrentText(e.pipeline);
        form->addRow(report::lang("Fonte de dados:"), pipe);
        // An element without its own pipeline takes its field list from the pipeline that
        // data->pipelineOf gives for the element's name.
        const QString effective = e.pipeline.isEmpty() ? data->pipelineOf(e.name) : e.pipeline;
        auto* field = combo(w, "PropField", data->fieldsOf(effective), -1, true);
        field->setCurrentText(e.field);
        form->addRow(report::lang("Campo:"), field);
        connect(pipe, &QComboBox::textActivated, this, [this](const QString& t) {
            change(report::lang("Fonte de dados"), [t](Element& el) { el.pipeline = t; });
        });
        connect(field, &QComboBox::textActivated, this, [this](const QString& t) {
            change(report::lang("Campo"), [t](Element& el) { el.field = t; });
        });
        // Re-reads the layout and changes nothing when the element is gone or already has this
        // field, so a pick already made through textActivated does not produce a second change.
        connect(field->lineEdit(), &QLineEdit::editingFinished, this, [this, field] {
            const QString t = field->currentText();
            Layout l = m_designer.layout();
            if (l.find(m_element).element && l.find(m_element).element->field != t)
                change(report::lang("Campo"), [t](Element& el) { el.field = t; });
        });
    }
    if (e.kind == ElementKind::DataText || e.kind == ElementKind::Calc ||
        e.kind == ElementKind::SystemVar) {
        // The formats the display-format class offers for the value's data type.
        QStringList choices;
        // Each choice string holds a sample and a format; the list shows the sample, or the format
        // when the sample is blank, and keeps the format as item data.
        displayFormat().GetDisplayFormats(data->dataKind(e), &choices);
        m_format = new QComboBox(w);
        m_format->setObjectName(QStringLiteral("FormatBox"));
        m_format->setEditable(true);
        // With NoInsert, typed formats are never added to the list.
        m_format->setInsertPolicy(QComboBox::NoInsert);
        for (const QString& c : choices) {
            const QString sample = choiceSample(c), format = choiceFormat(c);
            m_format->addItem(sample.trimmed().isEmpty() ? format : sample, format);
        }
        // With no item selected, the stored format appears verbatim even when it matches none of
        // the choices.
        m_format->setCurrentIndex(-1);
        m_format->setEditText(e.format);
        form->addRow(report::lang("Formato:"), m_format);
        QComboBox* box = m_format;
        connect(box, &QComboBox::activated, this, [this, box](int index) {
            const QString f = box->itemData(index).toString();
            change(report::lang("Formato"), [f](Element& el) { el.format = f; });
        });
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, box] {
            const QString f = box->currentText();
            Layout l = m_designer.layout();
            const Layout::Found found = l.find(m_element);
            // A missing element or an unchanged format commits nothing.
            if (!found.element || found.element->format == f) return;
            for (int i = 0; i < box->count(); ++i)
                if (box->itemText(i) == f) return;  // a choice: set by its activation
            change(report::lang("Formato"), [f](Element& el) { el.format = f; });
        });
    }
    if (e.kind == ElementKind::Calc) {
        // Index 0 means Sum; any other index means Count.
        auto* kind = combo(w, "PropCalc", {report::lang("Soma"), report::lang("Contagem")},
                           e.calc == CalcKind::Sum ? 0 : 1);
        form->addRow(report::lang("Cálculo:"), kind);
        connect(kind, &QComboBox::activated, this, [this](int i) {
            change(report::lang("Cálculo"),
                   [i](Element& el) { el.calc = i == 0 ? CalcKind::Sum : CalcKind::Count; });
        });
        // The items must follow CalcScope's enumerator order, since the index is cast straight to
        // it.
        auto* scope =
            combo(w, "PropScope",
                  {report::lang("Relatório"), report::lang("Grupo"), report::lang("Sub-relatório")},
                  int(e.scope));
        form->addRow(report::lang("Reiniciar a cada:"), scope);
        connect(scope, &QComboBox::activated, this, [this](int i) {
            change(report::lang("Escopo"), [i](Element& el) { el.scope = CalcScope(i); });
        });
        // Lists the groups data->groupsOf gives for this element's name; the combo is not
        // editable.
        auto* group = combo(w, "PropGroup", data->groupsOf(e.name), -1);
        group->setCurrentText(e.group);
        form->addRow(report::lang("Grupo:"), group);
        connect(group, &QComboBox::textActivated, this, [this](const QString& g) {
            change(report::lang("Grupo"), [g](Element& el) { el.group = g; });
        });
        auto* ahead =
            check(w, "PropLookAhead", report::lang("Mostrar o total antecipado"), e.lookAhead);
        form->addRow(QString(), ahead);
        connect(ahead, &QCheckBox::toggled, this, [this](bool on) {
            change(report::lang("Total antecipado"), [on](Element& el) { el.lookAhead = on; });
        });
    }
    if (e.kind == ElementKind::SystemVar) {
        // The items must follow SystemVarKind's enumerator order, since the index is cast straight
        // to it; the last item is the "page N of M" text.
        auto* var =
            combo(w, "PropVariable",
                  {report::lang("Data e hora"), report::lang("Data"), report::lang("Hora"),
                   report::lang("Página"), report::lang("Páginas"),
                   report::lang("Página %1 de %2").arg(QStringLiteral("N"), QStringLiteral("M"))},
                  int(e.variable));
        form->addRow(report::lang("Variável:"), var);
        connect(var, &QComboBox::activated, this, [this](int i) {
            change(report::lang("Variável"), [i](Element& el) { el.variable = SystemVarKind(i); });
        });
    }
    if (textKind) {
        auto* font = new QFontComboBox(w);
        font->setObjectName(QStringLiteral("PropFont"));
        // Only the family is shown and committed; size and style have their own rows.
        font->setCurrentFont(QFont(e.font.family));
        form->addRow(report::lang("Fonte:"), font);
        connect(font, &QFontComboBox::activated, this, [this, font](int) {
            const QString family = font->currentFont().family();
            change(report::lang("Fonte"), [family](Element& el) { el.font.family = family; });
        });
        // Sizes range from 1 to 500 points.
        auto* size = spin(w, "PropFontSize", e.font.size, 1, 500, QStringLiteral(" pt"));
        form->addRow(report::lang("Tamanho:"), size);
        connect(size, &QDoubleSpinBox::valueChanged, this, [this](double v) {
            change(report::lang("Tamanho"), [v](Element& el) { el.font.size = v; });
        });
        // A pointer-to-member lets one helper serve bold, italic and underline.
        const auto style = [&](const char* object, const QString& caption, bool value,
                               bool FontSpec::*member) {
            auto* c = check(w, object, caption, value);
            form->addRow(QString(), c);
            connect(c, &QCheckBox::toggled, this, [this, member, caption](bool on) {
                change(caption, [member, on](Element& el) { el.font.*member = on; });
            });
        };
        style("PropBold", report::lang("Negrito"), e.font.bold, &FontSpec::bold);
        style("PropItalic", report::lang("Itálico"), e.font.italic, &FontSpec::italic);
        style("PropUnderline", report::lang("Sublinhado"), e.font.underline, &FontSpec::underline);
        // The items must follow Align's enumerator order, since the index is cast straight to it.
        auto* align =
            combo(w, "PropAlign",
                  {report::lang("Esquerda"), report::lang("Centro"), report::lang("Direita")},
                  int(e.align));
        form->addRow(report::lang("Alinhamento:"), align);
        connect(align, &QComboBox::activated, this, [this](int i) {
            change(report::lang("Alinhamento"), [i](Element& el) { el.align = Align(i); });
        });
        colorButton("PropColor", report::lang("Cor do texto..."), e.color, &Element::color);
        auto* wrap = check(w, "PropWordWrap", report::lang("Quebrar linhas"), e.wordWrap);
        form->addRow(QString(), wrap);
        connect(wrap, &QCheckBox::toggled, this, [this](bool on) {
            change(report::lang("Quebrar linhas"), [on](Element& el) { el.wordWrap = on; });
        });
        auto* stretch = check(w, "PropStretch", report::lang("Esticar com o conteúdo"), e.stretch);
        form->addRow(QString(), stretch);
        connect(stretch, &QCheckBox::toggled, this, [this](bool on) {
            change(report::lang("Esticar"), [on](Element& el) { el.stretch = on; });
        });
    }
    if (e.kind == ElementKind::Picture) {
        auto* load = new QPushButton(report::lang("Carregar imagem..."), w);
        load->setObjectName(QStringLiteral("PropLoadPicture"));
        form->addRow(QString(), load);
        // Only the first chosen file is used. A file QImage cannot read triggers a message and
        // changes nothing.
        connect(load, &QPushButton::clicked, this, [this] {
            dlg::FileRequest req;
            req.objectName = QStringLiteral("DesignerPicture");
            req.caption = report::lang("Carregar imagem");
            req.filter = report::lang("Imagens (*.png *.jpg *.jpeg *.bmp)");
            req.directory = m_designer.hooks().folder;
            const QStringList files = dlg::host().chooseFiles(req);
            if (files.isEmpty()) return;
            const QImage img(files.first());
            if (img.isNull()) {
                notify(QStringLiteral("DesignerPictureError"),
                       report::lang("O arquivo \"%1\" não é uma imagem.").arg(files.first()));
                return;
            }
            // The image is encoded as PNG in memory whatever its file format, so a JPEG file is
            // stored as PNG bytes.
            QByteArray bytes;
            QBuffer buf(&bytes);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "PNG");
            change(report::lang("Imagem"), [bytes](Element& el) { el.png = bytes; });
        });
    }
    if (e.kind == ElementKind::Picture || e.kind == ElementKind::DataPicture) {
        auto* aspect = check(w, "PropKeepAspect", report::lang("Manter a proporção"), e.keepAspect);
        form->addRow(QString(), aspect);
        connect(aspect, &QCheckBox::toggled, this, [this](bool on) {
            change(report::lang("Proporção"), [on](Element& el) { el.keepAspect = on; });
        });
    }
    if (e.kind == ElementKind::Line) {
        // The items must follow LinePosition's enumerator order, since the index is cast straight
        // to it.
        auto* pos = combo(w, "PropLinePosition",
                          {report::lang("Topo"), report::lang("Base"), report::lang("Esquerda"),
                           report::lang("Direita")},
                          int(e.linePosition));
        form->addRow(report::lang("Posição:"), pos);
        connect(pos, &QComboBox::activated, this, [this](int i) {
            change(report::lang("Posição"),
                   [i](Element& el) { el.linePosition = LinePosition(i); });
        });
    }
    if (e.kind == ElementKind::Line || e.kind == ElementKind::Rectangle) {
        auto* pen = spin(w, "PropPenWidth", e.penWidth, 0, 100, QStringLiteral(" mm"));
        form->addRow(report::lang("Espessura:"), pen);
        connect(pen, &QDoubleSpinBox::valueChanged, this, [this](double v) {
            change(report::lang("Espessura"), [v](Element& el) { el.penWidth = v; });
        });
        colorButton("PropPenColor", report::lang("Cor da linha..."), e.penColor,
                    &Element::penColor);
    }
    if (e.kind == ElementKind::Rectangle) {
        colorButton("PropFill", report::lang("Preenchimento..."), e.fill, &Element::fill);
        // The box starts checked when the fill colour is invalid. Checking it stores an invalid
        // QColor, and unchecking it stores white.
        auto* none = check(w, "PropNoFill", report::lang("Sem preenchimento"), !e.fill.isValid());
        form->addRow(QString(), none);
        connect(none, &QCheckBox::toggled, this, [this](bool on) {
            change(report::lang("Preenchimento"),
                   [on](Element& el) { el.fill = on ? QColor() : QColor(Qt::white); });
        });
    }
    // These rows appear only when the element has sub-report data.
    if (e.kind == ElementKind::SubReport && e.sub) {
        auto* pipe = combo(w, "PropSubPipeline", data->pipelineNames(), -1, true);
        pipe->setCurrentText(e.sub->pipeline);
        form->addRow(report::lang("Fonte de dados:"), pipe);
        connect(pipe, &QComboBox::textActivated, this, [this](const QString& t) {
            change(report::lang("Fonte de dados"), [t](Element& el) { el.sub->pipeline = t; });
        });
        auto* empty = check(w, "PropPrintWhenEmpty", report::lang("Imprimir mesmo sem registros"),
                            e.sub->printWhenEmpty);
        form->addRow(QString(), empty);
        connect(empty, &QCheckBox::toggled, this, [this](bool on) {
            change(report::lang("Imprimir sem registros"),
                   [on](Element& el) { el.sub->printWhenEmpty = on; });
        });
        auto* edit = new QPushButton(report::lang("Editar o sub-relatório"), w);
        edit->setObjectName(QStringLiteral("PropEditSub"));
        form->addRow(QString(), edit);
        // Nested reports are addressed by names joined with '/': from the top level, element
        // "Sub1" gives "Sub1", and element "Inner" inside it gives "Sub1/Inner".
        const QString path = m_designer.currentReport().isEmpty()
                                 ? e.name
                                 : m_designer.currentReport() + QLatin1Char('/') + e.name;
        connect(edit, &QPushButton::clicked, this,
                [this, path] { m_designer.setCurrentReport(path); });
    }
    // Every element kind gets the visibility checkbox.
    auto* visible = check(w, "PropVisible", report::lang("Visível"), e.visible);
    form->addRow(QString(), visible);
    connect(visible, &QCheckBox::toggled, this, [this](bool on) {
        change(report::lang("Visível"), [on](Element& el) { el.visible = on; });
    });
}

}  // namespace qv::report
