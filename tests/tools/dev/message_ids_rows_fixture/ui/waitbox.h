/*
 * Declares a box whose one method takes a message number.
 */
#pragma once

class CWaitBox {
public:
    void SetMessage(int messageId);
};
