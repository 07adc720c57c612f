#include "gui/TfrmMain.h"

#include <algorithm>
#include <iterator>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/ErrorDisplay.h"
#include "scan/NameText.h"

namespace brenka::gui {

namespace {

// Positions and sizes are in device-independent pixels (96 per inch); Qt
// scales them for the screen the window is on.
constexpr int kClientWidth = 602;
constexpr int kClientHeight = 586;
constexpr int kSettingsPanelHeight = 249;
constexpr int kButtonPanelHeight = 41;

struct Column {
    const char* header;
    int width;
};
constexpr Column kResultColumns[] = {
    {"TableName", 150},
    {"Generator Name", 150},
    {"Max Value", 100},
    {"Gen Value", 100},
};
// Beside the four above while the discover box is ticked.
constexpr Column kSourceColumn = {"Source", 150};

QWidget* NewPanel(const char* name, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    return panel;
}

// A label sized to its caption, as the window's font draws it.
QLabel* NewLabel(const char* name, const char* caption, QWidget* parent, int left, int top)
{
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

QLineEdit* NewEdit(const char* name, QWidget* parent, int top)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(16, top, 257, 21);
    return edit;
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent), ReadWriteTransaction(FDConnection)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Brenka"));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // Every control takes the window's font, so it is set before they exist.
    QFont windowFont(QStringLiteral("Tahoma"));
    windowFont.setPixelSize(11);
    setFont(windowFont);

    CreateSettingsPanel();
    CreateResultPanel();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(Panel2, 1);
    SetTabOrder();
    resize(kClientWidth, kClientHeight);

    FDConnection.LoginPrompt = false;
    FDConnection.Params = {"SQLDialect=1", "RoleName=KELDA_USER", "DriverID=IB"};

    connect(Button2, &QPushButton::clicked, this, [this] { RunShowingErrors(this, [this] { Button1Click(); }); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool checked) {
        if (scan_)
            scan_->SetAdjust(checked);
    });
    connect(chkDiscover, &QCheckBox::toggled, this, &TfrmMain::ShowSourceColumn);
    // Wherever the focus is in the window; with no scan running it does
    // nothing, as before.
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(stop, &QShortcut::activated, this, &TfrmMain::StopScan);
}

TfrmMain::~TfrmMain()
{
    scan_.reset();
}

void TfrmMain::CreateSettingsPanel()
{
    Panel1 = NewPanel("Panel1", this);
    Panel1->setFixedHeight(kSettingsPanelHeight);

    lblPassword = NewLabel("lblPassword", "Password", Panel1, 16, 116);
    lblPath = NewLabel("lblPath", "DB Path", Panel1, 16, 22);
    lblUserName = NewLabel("lblUserName", "Username", Panel1, 16, 70);
    edtUserName = NewEdit("edtUserName", Panel1, 89);
    edtUserName->setText(QStringLiteral("SYSDBA"));
    edtPassword = NewEdit("edtPassword", Panel1, 135);
    edtPassword->setEchoMode(QLineEdit::Password);
    // One "*" per character, whatever mask the style would choose.
    edtPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    edtPath = NewEdit("edtPath", Panel1, 41);
}

void TfrmMain::CreateResultPanel()
{
    Panel2 = NewPanel("Panel2", this);

    lvData = new QTableWidget(0, static_cast<int>(std::size(kResultColumns)), Panel2);
    lvData->setObjectName(QStringLiteral("lvData"));
    QStringList headers;
    for (const Column& column : kResultColumns)
        headers << QString::fromUtf8(column.header);
    lvData->setHorizontalHeaderLabels(headers);
    for (int i = 0; i < static_cast<int>(std::size(kResultColumns)); ++i)
        lvData->setColumnWidth(i, kResultColumns[i].width);
    QHeaderView* header = lvData->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    // A click on a header would select a column; the list is never sorted.
    header->setSectionsClickable(false);
    lvData->verticalHeader()->hide();
    lvData->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lvData->verticalHeader()->setDefaultSectionSize(lvData->fontMetrics().height() + 4);
    lvData->setShowGrid(true);
    lvData->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvData->setSelectionMode(QAbstractItemView::SingleSelection);
    lvData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvData->setSortingEnabled(false);
    lvData->setWordWrap(false);
    lvData->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Tab leaves the list instead of moving between its cells.
    lvData->setTabKeyNavigation(false);

    Panel3 = NewPanel("Panel3", Panel2);
    Panel3->setFixedHeight(kButtonPanelHeight);

    Button2 = new QPushButton(QStringLiteral("Run Scan"), Panel3);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(16, 8, 75, 25);
    // Neither default nor cancel button: Enter and Escape start nothing.
    Button2->setAutoDefault(false);
    Button2->setDefault(false);

    CheckBox1 = new QCheckBox(QStringLiteral("Adjust Generators During Scan"), Panel3);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // The caption stays whole where the platform's font is wider than Tahoma.
    const QSize hint = CheckBox1->sizeHint();
    CheckBox1->setGeometry(112, 12, std::max(185, hint.width()), 17);

    // Right of the adjust box, as wide as its caption.
    chkDiscover = new QCheckBox(QStringLiteral("Also find generators from the catalog"), Panel3);
    chkDiscover->setObjectName(QStringLiteral("chkDiscover"));
    chkDiscover->setGeometry(CheckBox1->geometry().right() + 17, 12, chkDiscover->sizeHint().width(), 17);

    auto* layout = new QVBoxLayout(Panel2);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lvData, 1);
    layout->addWidget(Panel3);
}

void TfrmMain::SetTabOrder()
{
    QWidget* const order[] = {edtPath, edtUserName, edtPassword, lvData, Button2, CheckBox1, chkDiscover};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // The window opens ready for the location: the first stop has the focus.
    edtPath->setFocus();
}

void TfrmMain::Button1Click()
{
    if (scan_)
        return;
    // The steps before the connection is touched take no time: a run that
    // stops there shows its error as the click's own.
    ClearResults();
    // Checks the settings (ValidateSettings) before the scan starts.
    scan_ = std::make_unique<WindowScan>(*this, FDConnection, ReadWriteTransaction,
                                         [this](const std::exception_ptr& error) { ScanEnded(error); });
    busy_.emplace();
}

void TfrmMain::StopScan()
{
    if (scan_)
        scan_->Stop();
}

void TfrmMain::ScanEnded(const std::exception_ptr& error)
{
    scan_.reset();
    busy_.reset();
    if (error)
        ShowError(this, error);
}

std::string TfrmMain::DatabaseLocation() const
{
    return edtPath->text().toStdString();
}
std::string TfrmMain::UserName() const
{
    return edtUserName->text().toStdString();
}
std::string TfrmMain::Password() const
{
    QByteArray utf8 = edtPassword->text().toUtf8();
    std::string password(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    // The copy on the way leaves nothing behind.
    utf8.fill('\0');
    return password;
}
std::string TfrmMain::PathCaption() const
{
    return lblPath->text().toStdString();
}
std::string TfrmMain::UserNameCaption() const
{
    return lblUserName->text().toStdString();
}
std::string TfrmMain::PasswordCaption() const
{
    return lblPassword->text().toStdString();
}
bool TfrmMain::AdjustGenerators() const
{
    return CheckBox1->isChecked();
}
bool TfrmMain::DiscoverGenerators() const
{
    return chkDiscover->isChecked();
}
std::string TfrmMain::DiscoverCaption() const
{
    return chkDiscover->text().toStdString();
}

void TfrmMain::ShowSourceColumn(bool shown)
{
    const int sourceColumn = static_cast<int>(std::size(kResultColumns));
    lvData->setColumnCount(sourceColumn + (shown ? 1 : 0));
    if (!shown)
        return;
    lvData->setHorizontalHeaderItem(sourceColumn, new QTableWidgetItem(QString::fromUtf8(kSourceColumn.header)));
    lvData->setColumnWidth(sourceColumn, kSourceColumn.width);
}

void TfrmMain::ClearResults()
{
    lvData->setRowCount(0);
}

void TfrmMain::AddResultRow(const std::string& tableName, const std::string& generatorName, const std::string& maxValue,
                            const std::string& genValue)
{
    const int row = lvData->rowCount();
    lvData->insertRow(row);
    const std::string* const texts[] = {&tableName, &generatorName, &maxValue, &genValue};
    for (int column = 0; column < static_cast<int>(std::size(texts)); ++column) {
        // Names from the database are shown escaped, as everywhere.
        auto* item = new QTableWidgetItem(QString::fromUtf8(ShownName(*texts[column])));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        lvData->setItem(row, column, item);
    }
}

void TfrmMain::AddDiscoveredRow(const std::string& tableName, const std::string& generatorName,
                                const std::string& maxValue, const std::string& genValue, const std::string& source)
{
    AddResultRow(tableName, generatorName, maxValue, genValue);
    const int sourceColumn = static_cast<int>(std::size(kResultColumns));
    // Unticked meanwhile: the column is gone, and so is its text.
    if (lvData->columnCount() <= sourceColumn)
        return;
    auto* item = new QTableWidgetItem(QString::fromUtf8(ShownName(source)));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    lvData->setItem(lvData->rowCount() - 1, sourceColumn, item);
}

} // namespace brenka::gui
