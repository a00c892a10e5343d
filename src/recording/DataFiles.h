#pragma once

#include <QObject>
#include <QString>

class Prompts;
class QTableView;
class QWidget;
class ReadingRecorder;

// Saving and loading the reading table as text or as an XML data packet.
class DataFiles : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        QWidget *dialogParent = nullptr;
        QTableView *DBGrid1 = nullptr;
    };

    DataFiles(const Controls &controls, Prompts &prompts, ReadingRecorder &recorder);

    // Open: a text or CSV file appends its rows to the table, an XML packet replaces them. A
    // file that cannot be read says why.
    void SpeedButton2Click();
    // Opens a file named elsewhere (the command line) as the open dialog's choice is opened.
    // False when it was not loaded (refused, or the user kept the rows).
    bool openFile(const QString &fileName);
    // Save as: the XML form for a ".xml" name, CSV for a ".csv" name, the text form for any
    // other.
    void saveasClick();

    // The open and save dialogs' filter.
    static const QString &fileFilter();
    // Asked before an XML packet replaces rows not saved yet.
    static QString replaceQuestion();

private:
    void showCurrentRow();
    void showFirstRow();

    Controls m_controls;
    Prompts &m_prompts;
    ReadingRecorder &m_recorder;
    QString m_lastOpened; // proposed by the next open dialog
};
