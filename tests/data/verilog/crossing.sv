// A pedestrian crossing in SystemVerilog: an enum state, always_ff, and a
// synchronous reset active at 0 (rst_n) with no initial value.
module crossing (
  input  logic clk,
  input  logic rst_n,
  input  logic button,
  output logic walk,
  output logic red
);
  typedef enum logic [1:0] {GREEN, AMBER, RED_WALK, RED_WAIT} light_t;

  light_t light;

  always_ff @(posedge clk)
    if (!rst_n)
      light <= GREEN;
    else
      case (light)
        GREEN:    if (button) light <= AMBER;
        AMBER:    light <= RED_WALK;
        RED_WALK: light <= button ? RED_WALK : RED_WAIT;
        RED_WAIT: light <= GREEN;
      endcase

  assign walk = light == RED_WALK;
  assign red  = light == RED_WALK || light == RED_WAIT;
endmodule
