// A small three.js wrapper: renderer, scene, camera and a frame loop with a fixed step. The
// loop rests (draws nothing) once nothing has woken it for REST_MS, and `wake` starts it again:
// a learner thinking over a word costs no frames.
export function createScene(canvas) {
  var width = canvas.clientWidth || 300;
  var height = canvas.clientHeight || 400;
  var renderer = new THREE.WebGLRenderer({ canvas: canvas, antialias: true, alpha: true });
  renderer.setClearColor(0x000000, 0);
  renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 2));
  renderer.setSize(width, height, false);

  var scene = new THREE.Scene();
  var camera = new THREE.PerspectiveCamera(38, width / height, 0.1, 100);
  camera.position.set(0, 0.2, 6.2);
  camera.lookAt(0, 0, 0);

  var updates = [];
  // A fixed step per frame: the animation follows the display's frame rate.
  var STEP = 0.016;
  var REST_MS = 10000;
  var lastWake = performance.now();
  var running = false;
  // The frame that shows a typed letter leaves the avatar as it was: drawing it in software
  // costs as much as the letter, and it catches up in the next frame.
  var letterFirst = false;
  function frame() {
    for (var i = 0; i < updates.length; i++) updates[i](STEP);
    if (letterFirst) letterFirst = false;
    else renderer.render(scene, camera);
    if (performance.now() - lastWake < REST_MS) {
      requestAnimationFrame(frame);
    } else {
      running = false;
    }
  }
  function wake() {
    lastWake = performance.now();
    if (running) return;
    running = true;
    requestAnimationFrame(frame);
  }
  wake();

  function resize() {
    var w = canvas.clientWidth;
    var h = canvas.clientHeight;
    if (!w || !h) return;
    renderer.setSize(w, h, false);
    camera.aspect = w / h;
    camera.updateProjectionMatrix();
  }
  window.addEventListener('resize', function () {
    resize();
    wake();
  });

  return {
    yieldFrame: function () { letterFirst = true; },
    scene: scene,
    camera: camera,
    renderer: renderer,
    add: function (object) { scene.add(object); },
    onUpdate: function (fn) { updates.push(fn); },
    resize: resize,
    wake: wake,
    isResting: function () { return !running; }
  };
}
