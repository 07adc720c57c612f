#pragma once
// The program's one window: the three connection settings, the adjust
// choice, the Run Scan button and the list of lagging generators. It owns
// the connection and transaction the scan uses; the scan itself runs on a
// thread of its own through the window's adapter (WindowScan), one at a
// time.

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "db/Connection.h"
#include "db/Transaction.h"
#include "gui/BusyCursor.h"
#include "gui/WindowScan.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace brenka::gui {

class TfrmMain : public QWidget {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    // Stops a scan still running and waits for it to end.
    ~TfrmMain() override;

    // The Run Scan operation, started by a click on Button2, which hands an
    // error that leaves it to the application's error display. It clears
    // the list and checks the settings at once, then starts the scan and
    // returns; the scan's own error is shown when it ends. Does nothing
    // while a scan runs.
    void Button1Click();

    // Whether a scan started by Button1Click has yet to end.
    bool ScanRunning() const { return scan_ != nullptr; }

    // Stops a running scan (the Escape key); its end shows that it was
    // stopped. Does nothing when no scan runs.
    void StopScan();

    // The settings as typed (UTF-8), untrimmed.
    std::string DatabaseLocation() const;
    std::string UserName() const;
    std::string Password() const;
    // The captions of the labels that name the three settings.
    std::string PathCaption() const;
    std::string UserNameCaption() const;
    std::string PasswordCaption() const;
    // Whether lagging generators are to be set.
    bool AdjustGenerators() const;
    // Whether the scan also finds the generators that the database's catalog
    // shows feeding keys, as brenka-cli --discover does.
    bool DiscoverGenerators() const;
    // The caption of the box that asks for it.
    std::string DiscoverCaption() const;
    // Removes every result row.
    void ClearResults();
    // Appends a result row: the table name, then the generator name (as the
    // scan's rows name them, not yet escaped for showing), the highest key
    // and the generator's value, both numbers in decimal.
    virtual void AddResultRow(const std::string& tableName, const std::string& generatorName,
                              const std::string& maxValue, const std::string& genValue);
    // Appends a result row as AddResultRow does, with where its pair came
    // from ("fixed", "SYNCTABLEID", "identity", a trigger's name) in the
    // source column, shown while the discover box is ticked.
    void AddDiscoveredRow(const std::string& tableName, const std::string& generatorName, const std::string& maxValue,
                          const std::string& genValue, const std::string& source);

private:
    void CreateSettingsPanel();
    void CreateResultPanel();
    void SetTabOrder();
    void ScanEnded(const std::exception_ptr& error);
    // The source column while the discover box is ticked.
    void ShowSourceColumn(bool shown);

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
    QCheckBox* chkDiscover = nullptr;
    // Declared in this order: the transaction refers to the connection, and
    // the scan to both.
    Connection FDConnection;
    Transaction ReadWriteTransaction;
    std::unique_ptr<WindowScan> scan_;
    // Up from a scan's start to its end.
    std::optional<BusyCursor> busy_;
};

} // namespace brenka::gui
