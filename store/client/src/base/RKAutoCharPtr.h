// RKAutoCharPtr: owns one char array made with array new.
#ifndef RK_AUTO_CHAR_PTR_H
#define RK_AUTO_CHAR_PTR_H

class RKAutoCharPtr {
public:
    explicit RKAutoCharPtr(char* p = nullptr) : m_p(p) {}
    // The pointer must come from array new, since the destructor and reset use delete[].
    ~RKAutoCharPtr() { delete[] m_p; }
    // Copies are deleted, so two objects never own and free the same array.
    RKAutoCharPtr(const RKAutoCharPtr&) = delete;
    RKAutoCharPtr& operator=(const RKAutoCharPtr&) = delete;

    char* get() const { return m_p; }
    void reset(char* p = nullptr)
    {
        // Resetting to the held pointer keeps it instead of freeing it.
        if (p != m_p) {
            delete[] m_p;
            m_p = p;
        }
    }
    // After this the caller owns the array and must free it with delete[].
    char* release()
    {
        char* p = m_p;
        m_p = nullptr;
        return p;
    }

private:
    char* m_p;
};

#endif
