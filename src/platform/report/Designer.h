#pragma once

#include <QDialog>
#include <QPointF>
#include <QString>
#include <functional>
#include <optional>

#include "platform/dialogs/DialogHost.h"
#include "platform/report/Computations.h"
#include "platform/report/Model.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Renderer.h"

class QMenuBar;
class QMenu;
class QTabWidget;
class QUndoStack;
class QComboBox;

namespace qv::report {

class Designer;
class DesignView;
class PropertyPanel;
class DataPanel;
class PreviewPane;

// What the program plugs into the designer: the document's computations, the data it can show,
// the query builder, its own file handling and menus.
struct DesignerHooks {
    const Computations* computations = nullptr;  // the designer asks before deleting what they fill
    PipelineSet* pipelines = nullptr;  // pipelines offered in "Dados" and used by "Visualizar"
    RenderOptions renderOptions;       // parameters, formats, and the database of data views
    // Builds a query and returns its SELECT (nothing when cancelled); without it only typed SQL.
    std::function<std::optional<QString>(QWidget* parent)> queryBuilder;
    // File commands; when set they replace the designer's own.
    std::function<void(Designer&)> onOpen, onSave, onSaveAs;
    // Runs when the window closes.
    std::function<void(Designer&)> onClose;
    // Adds the program's menus to the menu bar (a "Layouts" menu, ...).
    std::function<void(Designer&, QMenuBar*)> extendMenus;
    QString settingsFile;  // window and tool settings ("QuarvelPrt.ini")
    QString folder;        // where the open and save dialogs start
    QString caption;       // window caption; the layout's title when empty
    QString document;      // non-empty: Open refuses a layout saved for another document
};

// Where an element goes: a band of the report shown (by kind, and group for group bands).
struct BandRef {
    BandKind kind = BandKind::Detail;
    QString group;
    bool operator==(const BandRef&) const = default;
};

// The layout designer: "Dados" (pipelines and data views), "Desenho" (bands and elements on a
// 1 mm grid, palette, properties, undo) and "Visualizar"; menu "Arquivo".
class Designer : public QDialog {
    Q_OBJECT
public:
    Designer(Layout layout, QString fileName, DesignerHooks hooks, QWidget* parent = nullptr);
    ~Designer() override;

    const Layout& layout() const { return m_layout; }
    // Replaces the layout (a file opened): nothing to undo.
    void setLayout(const Layout& layout);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& fileName);
    // Changed since it was opened or last saved.
    bool modified() const;
    const DesignerHooks& hooks() const { return m_hooks; }

    // ---- edits (each one can be undone)
    void apply(const Layout& changed, const QString& what);
    bool changeElement(const QString& name, const std::function<void(Element&)>& change,
                       const QString& what);
    // Deletes an element; when a computation of the document fills it, asks first.
    bool deleteElement(const QString& name);
    void deleteSelected();
    // Adds an element of a kind to the current band, at the point last clicked there.
    QString addElement(ElementKind kind);
    void moveSelected(double dx, double dy);
    void resizeSelected(double dw, double dh);
    void setBandHeight(const BandRef& band, double height);
    void toggleBand(BandKind kind);

    // ---- what is shown
    QString selected() const { return m_selected; }
    void select(const QString& name);
    QString currentReport() const { return m_reportPath; }  // "" the main report, else "Sub/Sub"
    void setCurrentReport(const QString& path);
    BandRef currentBand() const { return m_band; }
    void setCurrentBand(const BandRef& band, QPointF at = {});
    Report* report(Layout& layout, const QString& path) const;
    QStringList reportPaths() const;

    // ---- file commands
    void open();
    void save();
    void saveAs();
    bool openFile(const QString& path);
    bool saveTo(const QString& path);
    void pageSetup();
    void refreshPreview();

    // ---- parts
    QUndoStack* undoStack() const { return m_undo; }
    QTabWidget* tabs() const { return m_tabs; }
    DesignView* view() const { return m_view; }
    PropertyPanel* properties() const { return m_props; }
    DataPanel* dataPanel() const { return m_data; }
    PreviewPane* previewPane() const { return m_preview; }
    QMenuBar* menuBar() const { return m_menu; }

    // Applies without undo (the undo stack's commands use it).
    void restore(const Layout& layout, const QString& selected);

Q_SIGNALS:
    void layoutChanged();
    void selectionChanged();

protected:
    void done(int result) override;

private:
    void buildMenus();
    dlg::FileRequest fileRequest(const QString& objectName, const QString& caption,
                                 dlg::FileRequest::Mode mode) const;
    void rebuildScene();
    void message(const QString& text);
    void loadSettings();
    void saveSettings();

    Layout m_layout;
    QString m_fileName;
    DesignerHooks m_hooks;
    QString m_selected;
    QString m_reportPath;
    BandRef m_band;
    QPointF m_point;
    QUndoStack* m_undo = nullptr;
    QTabWidget* m_tabs = nullptr;
    DesignView* m_view = nullptr;
    PropertyPanel* m_props = nullptr;
    DataPanel* m_data = nullptr;
    PreviewPane* m_preview = nullptr;
    QMenuBar* m_menu = nullptr;
    QComboBox* m_reports = nullptr;
    bool m_closing = false;
};

// Opens the designer modally through the dialog host; returns the layout as it was left and
// its file name.
int designLayout(Layout& layout, QString& fileName, const DesignerHooks& hooks);

}  // namespace qv::report
