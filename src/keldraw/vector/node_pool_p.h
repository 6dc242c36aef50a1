// Nodes of a node-based container (std::set) taken from one block made for the operation, so
// that a container holding at most `capacity` elements allocates once, not at every insert.
// Freed nodes are kept on a list and taken again. Throws std::bad_alloc when the block cannot
// be had or more than `capacity` nodes are asked for.
#pragma once

#include <cstddef>
#include <new>

#include "keldraw/platform/global_memory_p.h"
#include "keldraw/support/mem.h"

namespace kd::vec {

class NodeBlock {
 public:
  explicit NodeBlock(size_t capacity) : m_capacity(capacity) {}
  NodeBlock(const NodeBlock&) = delete;
  NodeBlock& operator=(const NodeBlock&) = delete;

  // A node of `bytes` bytes; the block is made on the first, for `capacity` nodes of its size.
  void* Take(size_t bytes) {
    if (m_base == nullptr) {
      m_nodeBytes = (bytes + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
      if (m_capacity > (size_t{1} << 31) / m_nodeBytes) throw std::bad_alloc();
      m_base = m_block.Alloc(GMEM_MOVEABLE, m_capacity * m_nodeBytes);
      if (m_base == nullptr) throw std::bad_alloc();
    }
    if (bytes > m_nodeBytes) throw std::bad_alloc();
    if (m_free != nullptr) {
      FreeNode* node = m_free;
      m_free = node->next;
      return node;
    }
    if (m_used == m_capacity) throw std::bad_alloc();
    return m_base + m_nodeBytes * m_used++;
  }
  void Give(void* node) { m_free = new (node) FreeNode{m_free}; }

 private:
  struct FreeNode {
    FreeNode* next;
  };
  PMem m_block;
  BYTE* m_base = nullptr;
  size_t m_capacity;
  size_t m_nodeBytes = 0;
  size_t m_used = 0;
  FreeNode* m_free = nullptr;
};

// The allocator a container is given: every copy and rebinding takes nodes from one block.
template <class T>
class NodePool {
 public:
  using value_type = T;
  explicit NodePool(NodeBlock& block) : m_block(&block) {}
  template <class U>
  NodePool(const NodePool<U>& other) : m_block(other.Block()) {}

  T* allocate(size_t n) {
    if (n != 1) throw std::bad_alloc();
    return static_cast<T*>(m_block->Take(sizeof(T)));
  }
  void deallocate(T* node, size_t) { m_block->Give(node); }
  NodeBlock* Block() const { return m_block; }

  template <class U>
  bool operator==(const NodePool<U>& other) const { return m_block == other.Block(); }
  template <class U>
  bool operator!=(const NodePool<U>& other) const { return m_block != other.Block(); }

 private:
  NodeBlock* m_block;
};

}  // namespace kd::vec
