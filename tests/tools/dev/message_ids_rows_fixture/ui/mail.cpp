// A namesake of another class, in a file that does not include the box's
// header: its calls are not the box's.
struct CMail {
    void SetMessage(int number) { m_number = number; }
    int m_number = 0;
};

void Reply(CMail& mail) { mail.SetMessage(999); }
