#pragma once
// Zorvanta::FifoList<T>: an intrusive doubly linked list. T carries its own links as
// public members `next` and `prev` (its first two members); they may be declared in a
// base class of T, as the bank entries inherit theirs from the program entries, and are
// read back as T*, since a list only ever links T objects. The list owns its items:
// Erase, DeleteItems and the destructor delete them with `delete`, so every item pushed
// must come from `new`.
//
// Thread roles: [control]; a list belongs to the thread that uses it.

#include <cstddef>

namespace Zorvanta {

template<class T> class FifoList {
public:
    // Points at one item; null means the end. Increment stays at the end.
    class Iterator {
    public:
        Iterator() = default;
        explicit Iterator(T* item)
            : m_item(item)
        {
        }

        T* Item() const { return m_item; }
        T* operator->() const { return m_item; }
        T& operator*() const { return *m_item; }
        bool AtEnd() const { return m_item == nullptr; }
        explicit operator bool() const { return m_item != nullptr; }

        Iterator& operator++()
        {
            if (m_item)
                m_item = AsItem(m_item->next);
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return m_item == other.m_item; }

    private:
        friend class FifoList;
        T* m_item = nullptr;
    };

    FifoList() = default;
    ~FifoList() { DeleteItems(); }
    FifoList(const FifoList&) = delete;
    FifoList& operator=(const FifoList&) = delete;

    Iterator First() const { return Iterator(m_head); }
    T* Head() const { return m_head; }
    T* Tail() const { return m_tail; }
    bool IsEmpty() const { return m_head == nullptr; }
    size_t Count() const
    {
        size_t n = 0;
        for (T* item = m_head; item; item = AsItem(item->next))
            ++n;
        return n;
    }

    // Appends the item; a null item does nothing.
    void Push(T* item)
    {
        if (!item)
            return;
        item->next = nullptr;
        item->prev = m_tail;
        if (m_tail)
            m_tail->next = item;
        else
            m_head = item;
        m_tail = item;
    }
    void Push(const T& item) { Push(new T(item)); }

    // The first item, unlinked, or null.
    T* Pop()
    {
        Iterator it(m_head);
        return Remove(it);
    }

    // Links the item before the iterator's item (appends at the end) and points the
    // iterator at it; a null item does nothing.
    void Insert(Iterator& it, T* item)
    {
        if (!item)
            return;
        T* before = it.m_item;
        if (!before) {
            Push(item);
        } else {
            item->next = before;
            item->prev = before->prev;
            if (before->prev)
                before->prev->next = item;
            else
                m_head = item;
            before->prev = item;
        }
        it.m_item = item;
    }
    void Insert(Iterator& it, const T& item) { Insert(it, new T(item)); }

    // The iterator's item, unlinked; the iterator moves to the next item. Null at the end.
    T* Remove(Iterator& it)
    {
        T* item = it.m_item;
        if (!item)
            return nullptr;
        it.m_item = AsItem(item->next);
        if (item->prev)
            item->prev->next = item->next;
        else
            m_head = AsItem(item->next);
        if (item->next)
            item->next->prev = item->prev;
        else
            m_tail = AsItem(item->prev);
        item->next = nullptr;
        item->prev = nullptr;
        return item;
    }

    void Erase(Iterator& it) { delete Remove(it); }

    void DeleteItems()
    {
        while (T* item = Pop())
            delete item;
    }

private:
    template<class Link> static T* AsItem(Link* link) { return static_cast<T*>(link); }

    T* m_head = nullptr;
    T* m_tail = nullptr;
};

} // namespace Zorvanta
