// The command windows of the services: the bank, sailors, investment and advice, fortunes and books, jobs, skills and quests, discovery reports and the assistants. Until their
// windows are built each class is a least window (it keeps what it was
// opened with and the answers delivered to it).
#pragma once

class CCommandWindowFactory;

// The family's window classes, registered on the application's factory.
void RegisterServiceWindows(CCommandWindowFactory& factory);
