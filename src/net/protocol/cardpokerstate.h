// The card poker state the game socket's poker commands record themselves
// in; CRySocket::ICardPokerState names it too.
#pragma once

// The card poker state of the application: the commands 2 to 8 record
// themselves in it before they are sent, so that it waits for their answer.
class ICardPokerState {
public:
    virtual void RecordPokerCommand(int subtype) = 0;

protected:
    ~ICardPokerState() = default;
};
