// The application object and main window.
namespace quintavel {}
