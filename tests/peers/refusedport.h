#pragma once

// A loopback port that refuses connections: bound but never listening, and held
// for the object's lifetime so no other test can take it.
class CRefusedPort
{
public:
    CRefusedPort();
    ~CRefusedPort();
    CRefusedPort(const CRefusedPort&) = delete;
    CRefusedPort& operator=(const CRefusedPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};
