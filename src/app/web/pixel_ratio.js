// The pixel ratio the page draws at (SDL2's browser back end sizes the canvas's drawing buffer by
// it, and scales touches and the mouse with it): the screen's own, but never more than keeps the
// drawing buffer within Module.maxCanvasPixels, and never under one pixel per CSS pixel. A
// phone's screen at device scale 2.6 would otherwise have every frame lit and shaded at 2.76
// times the desktop window's 1280x720 pixels, for detail the eye hardly sees at that density.
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio: function() {
    var screenRatio = (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0;
    var budget = Module['maxCanvasPixels'];
    var canvas = Module['canvas'];
    if (!(budget > 0) || !canvas || screenRatio <= 1) return screenRatio;
    var box = canvas.getBoundingClientRect();
    var area = box.width * box.height;
    if (!(area > 0)) return screenRatio;
    return Math.max(1.0, Math.min(screenRatio, Math.sqrt(budget / area)));
  },
});
