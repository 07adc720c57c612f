#pragma once
// The program's one window: the three connection settings, the adjust
// choice, the Run Scan button and the list of lagging generators. It is the
// scan's front end and owns the connection and transaction the scan uses.

#include <string>

#include <QWidget>

#include "db/Connection.h"
#include "db/Transaction.h"
#include "scan/ScanFrontEnd.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace brenka::gui {

class TfrmMain : public QWidget, public IScanFrontEnd {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The Run Scan operation, started by a click on Button2, which hands an
    // error that leaves it to the application's error display.
    void Button1Click();

    std::string DatabaseLocation() const override;
    std::string UserName() const override;
    std::string Password() const override;
    std::string PathCaption() const override;
    std::string UserNameCaption() const override;
    std::string PasswordCaption() const override;
    bool AdjustGenerators() const override;
    void ClearResults() override;
    void AddResultRow(const std::string& tableName, const std::string& generatorName, const std::string& maxValue,
                      const std::string& genValue) override;

private:
    void CreateSettingsPanel();
    void CreateResultPanel();
    void SetTabOrder();

    QWidget* Panel1 = nullptr;
    QLabel* lblPassword = nullptr;
    QLabel* lblPath = nullptr;
    QLabel* lblUserName = nullptr;
    QLineEdit* edtUserName = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLineEdit* edtPath = nullptr;
    QWidget* Panel2 = nullptr;
    QTableWidget* lvData = nullptr;
    QWidget* Panel3 = nullptr;
    QPushButton* Button2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    // Declared in this order: the transaction refers to the connection.
    Connection FDConnection;
    Transaction ReadWriteTransaction;
};

} // namespace brenka::gui
