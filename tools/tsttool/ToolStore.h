#pragma once

// Exit codes of tsttool.
enum TToolExit : int
{
    ToolOk = 0,
    ToolRefused = 1,     // the input was refused: a missing file, the wrong kind of file, a bad test.json
    ToolUsage = 2,       // the command line itself is wrong
    ToolWriteFailed = 3, // the result could not be written
};

// The store as the tool runs it: SharedZip and this process's working folder, cleared and removed at the end.
// Tests.ini is neither loaded nor saved: no command needs the testing options, loading them may want to show a
// warning box that a command line cannot show, and a read-only command must leave no Tests.ini behind.
// A store the caller has already started is used as it is and left running. Commands that never write into the
// working folder start the store without one.
class TToolStore
{
public:
    enum Folder
    {
        WithWorkingFolder,
        WithoutWorkingFolder,
    };
    explicit TToolStore(Folder folder = WithWorkingFolder);
    ~TToolStore();
    TToolStore(const TToolStore&) = delete;
    TToolStore& operator=(const TToolStore&) = delete;

private:
    bool m_started = false;
    bool m_workingFolder = true;
};
