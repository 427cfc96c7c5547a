// The domain layer's library; its first types arrive with the code that needs them.
namespace quintavel {}
